/* Smooths a picture and finds its edges. Usage: example [picture.pgm]; the results go to the current folder. */

#include <stdio.h>
#include <stdlib.h>
#include <vyxkq.h>

#include "picture.h"

/* Ends the program on statuses below StatusOk; those above it let the run continue. */
static void Check(Status status) {
  if (status >= StatusOk) return;
  fprintf(stderr, "vyxKQ returned status %d\n", status);
  exit(EXIT_FAILURE);
}

/* Every family is used like this: ask for the sizes, allocate, initialise, run. */
static Picture Blur(Picture src, int kernelSize, float sigma) {
  int specSize, bufferSize;
  /* The image size, kernel size and type must be the same here as in the Init call, since they
     determine both allocations. */
  Check(vyxiFilterGaussianGetBufferSize(src.size, kernelSize, DataType8u, 1, &specSize, &bufferSize));
  FilterGaussianSpec* spec = Allocate(specSize);
  uint8_t* buffer = Allocate(bufferSize);
  /* Init must come before the filter call, which takes the kernel size and sigma only through the
     spec. */
  Check(vyxiFilterGaussianInit(src.size, kernelSize, sigma, BorderReplicate, DataType8u, 1, spec, buffer));

  /* The caller owns the pixels of the result and has to free them. */
  const Picture dst = NewPicture(src.size);
  /* One byte per pixel and no padding make the step equal to the width. */
  const int step = src.size.width;
  Check(vyxiFilterGaussianBorder_8u_C1R(src.pixels, step, dst.pixels, step, src.size, 0, spec, buffer));
  free(buffer);
  free(spec);
  return dst;
}

static Picture FindEdges(Picture src, float low, float high) {
  int bufferSize;
  /* No spec is needed here: the work buffer is the only thing to size, and the filter and mask
     must match those of the call below. */
  Check(vyxiCannyBorderGetSize(src.size, GradientFilterSobel, MaskSize3x3, DataType8u, &bufferSize));
  uint8_t* buffer = Allocate(bufferSize);

  const Picture dst = NewPicture(src.size);
  const int step = src.size.width;
  Check(vyxiCannyBorder_8u_C1R(src.pixels, step, dst.pixels, step, src.size, GradientFilterSobel, MaskSize3x3,
                               BorderReplicate, 0, low, high, GradientNormL2, buffer));
  free(buffer);
  return dst;
}

int main(int argc, char** argv) {
  if (argc > 2) {
    fprintf(stderr, "usage: %s [picture.pgm]\n", argv[0]);
    return EXIT_FAILURE;
  }
  const Picture input = argc == 2 ? ReadPgm(argv[1]) : DrawPicture();
  /* An 11-pixel kernel reaches 5 pixels from its centre, which is 2.5 times the sigma of 2. */
  const Picture blurred = Blur(input, 11, 2.0f);
  const Picture edges = FindEdges(blurred, 25, 60);

  printf("%s %s\n", vyxkqGetLibVersion()->name, vyxkqGetLibVersion()->version);
  WritePgm(input, "input.pgm");
  WritePgm(blurred, "blurred.pgm");
  WritePgm(edges, "edges.pgm");
  free(edges.pixels);
  free(blurred.pixels);
  free(input.pixels);
  return EXIT_SUCCESS;
}

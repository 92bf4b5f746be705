/*
 * Creates, reads and writes 8-bit grey pictures whose rows lie one after another. Memory comes
 * from Allocate, and the caller frees the pixels. Errors go through Fail, which does not return,
 * so the code after a check can rely on it having passed.
 */
#include "picture.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kLargestSide = 32768 };

static void Fail(const char* subject, const char* problem) {
  fprintf(stderr, "%s: %s\n", subject, problem);
  exit(EXIT_FAILURE);
}

void* Allocate(size_t bytes) {
  void* memory = malloc(bytes);
  if (!memory) Fail("example", "out of memory");
  return memory;
}

Picture NewPicture(ImageSize size) {
  /* The cast comes first so that the product is computed in size_t; the pixels are left
     uninitialised. */
  const Picture picture = {size, Allocate((size_t)size.width * size.height)};
  return picture;
}

/* A chequered floor, a ring and a diamond, under a little noise. */
Picture DrawPicture(void) {
  const ImageSize size = {384, 256};
  const Picture picture = NewPicture(size);
  uint32_t noise = 1;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const int ring = (x - 120) * (x - 120) + (y - 110) * (y - 110);
      int grey = y < 176 ? 60 + y / 3 : (x / 32 + y / 16) % 2 ? 190 : 40;
      /* Comparing squares avoids a root: the ring covers distances between 44 and 80 from (120,
         110). */
      if (ring < 80 * 80 && ring > 44 * 44) grey = 225;
      if (abs(x - 286) + abs(y - 96) < 68) grey = 20;
      noise = noise * 1664525 + 1013904223;
      /* The noise adds -16 to 15 to greys between 20 and 225, giving 4 to 240, so the cast cannot
         wrap. */
      picture.pixels[y * size.width + x] = (uint8_t)(grey + (int)(noise >> 27) - 16);
    }
  }
  return picture;
}

/* The next number of a PGM header and the space after it; 0 if there is none or it is too large. */
static int ReadNumber(FILE* file) {
  int c = getc(file), number = 0;
  for (; isspace(c) || c == '#'; c = getc(file)) {
    if (c != '#') continue;
    while (c != '\n' && c != EOF) c = getc(file);
  }
  /* Testing before each digit keeps the number small enough for an int: 99999 is built up to 99999
     from 9999, and is then rejected below. */
  for (; isdigit(c) && number <= kLargestSide; c = getc(file)) number = 10 * number + (c - '0');
  /* The one space that ends the number has been consumed, so after the 255 the file stands at the
     first pixel. */
  return isspace(c) && number <= kLargestSide ? number : 0;
}

Picture ReadPgm(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) Fail(path, strerror(errno));
  char magic[2];
  if (fread(magic, 1, 2, file) != 2 || memcmp(magic, "P5", 2) != 0) Fail(path, "not a binary PGM (P5) file");

  ImageSize size;
  size.width = ReadNumber(file);
  size.height = ReadNumber(file);
  if (size.width < 1 || size.height < 1) Fail(path, "the width and height must be between 1 and 32768");
  if (ReadNumber(file) != 255) Fail(path, "the largest grey value must be 255");

  const Picture picture = NewPicture(size);
  /* A row is one item, so the count returned is the number of complete rows. */
  if (fread(picture.pixels, size.width, size.height, file) != (size_t)size.height) Fail(path, "the file is cut short");
  fclose(file);
  return picture;
}

void WritePgm(Picture picture, const char* path) {
  const ImageSize size = picture.size;
  FILE* file = fopen(path, "wb");
  /* Closing is part of the test because buffered bytes may only be written then. */
  if (!file || fprintf(file, "P5\n%d %d\n255\n", size.width, size.height) < 0 ||
      fwrite(picture.pixels, size.width, size.height, file) != (size_t)size.height || fclose(file) != 0)
    Fail(path, strerror(errno));
  printf("wrote %s\n", path);
}

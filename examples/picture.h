/* Grey pictures for the example: drawn, read and written. Each function ends the program if it fails. */
#ifndef PICTURE_H
#define PICTURE_H

#include <stddef.h>
#include <vyxkq.h>

/* Rows are contiguous, so the step is the width. */
typedef struct Picture {
  ImageSize size;
  uint8_t* pixels;
} Picture;

void* Allocate(size_t bytes);
Picture NewPicture(ImageSize size);
Picture DrawPicture(void);
Picture ReadPgm(const char* path);
void WritePgm(Picture picture, const char* path);

#endif

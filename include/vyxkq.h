/**
 * @file
 * vyxKQ: image-processing and computer-vision primitives for x86-64 with AVX. This is the one header to include;
 * it is valid C99 and C++.
 *
 * @mainpage
 *
 * @section images Images
 * An image argument is a region of interest: the address of its first pixel, the step from one row to the next in
 * bytes, and a size in pixels. Channels are interleaved. Pixels need only the alignment of their element type.
 *
 * @section names Names
 * `vyxiFilterGaussian_8u_C3R_L` reads: operation, element type, layout, suffix.
 *
 * | Token | Meaning |
 * |---|---|
 * | `1u` | bits, least significant first |
 * | `8u` `8s` `16u` `16s` `32s` `32f` `64f` | element types; two run together are the input's, then the output's |
 * | `C1` `C3` `C4` | channels |
 * | `I` `M` `C` `R` | in place, masked, channel of interest, region of interest |
 * | `Sfs` | integer results are scaled by 2 to the power of minus a scale factor |
 * | `_L` | sizes and steps are 64-bit |
 *
 * @section memory Memory
 * The library allocates nothing. Ask a family's size query, allocate that much, let its initialiser fill the spec or
 * state record if it has one, then call it as often as needed. Buffers and records may start at any address. A filled
 * record stays where it was filled. Nothing outside the pixels and the reported sizes is read or written.
 *
 * @section statuses Statuses
 * Zero is success. A negative status is an error, and nothing has been written unless the family says otherwise; each
 * family lists its errors in the order in which it tests them. A positive status is a warning: the work was done.
 *
 * @section threads Threads
 * There is no global state. Calls may run at once as long as none writes memory that another uses.
 */
#ifndef VYXKQ_H
#define VYXKQ_H

#include "vyxkq/canny.h"
#include "vyxkq/corners.h"
#include "vyxkq/distance.h"
#include "vyxkq/fixed_filters.h"
#include "vyxkq/flood_fill.h"
#include "vyxkq/gaussian.h"
#include "vyxkq/geometry.h"
#include "vyxkq/hough.h"
#include "vyxkq/inpaint.h"
#include "vyxkq/morphology.h"
#include "vyxkq/morphology_gray.h"
#include "vyxkq/morphology_l.h"
#include "vyxkq/motion.h"
#include "vyxkq/objdetect.h"
#include "vyxkq/optical_flow.h"
#include "vyxkq/pipeline.h"
#include "vyxkq/pyramid.h"
#include "vyxkq/reconstruct.h"
#include "vyxkq/separable.h"
#include "vyxkq/statistics.h"
#include "vyxkq/subpixel.h"
#include "vyxkq/types.h"
#include "vyxkq/version.h"
#include "vyxkq/watershed.h"

#endif

/**
 * @file
 * Statuses, selectors and geometry shared by all families.
 *
 * Selectors are integer types with named constants, not enumerations, so that any value may be passed: one that a
 * function does not accept gives a status.
 */
#ifndef VYXKQ_TYPES_H
#define VYXKQ_TYPES_H

#include <stdint.h>

/** @cond */
#ifdef __cplusplus
#define VYX_LINKAGE extern "C"
#define VYX_OF(type) : type
#else
#define VYX_LINKAGE extern
#define VYX_OF(type)
#endif

#ifndef _WIN32
#define VYX_API VYX_LINKAGE __attribute__((visibility("default")))
#elif defined(VYXKQ_BUILDING)
#define VYX_API VYX_LINKAGE __declspec(dllexport)
#else
#define VYX_API VYX_LINKAGE __declspec(dllimport)
#endif
/** @endcond */

/**
 * @defgroup types Shared types
 * @{
 */

/** The outcome of a call: 0 for success, negative for an error, positive for a warning. */
typedef int32_t Status;
/** Values of #Status. */
enum VYX_OF(Status) {
  StatusOk = 0,                     /**< Success. */
  StatusBadArgument = -5,           /**< A number is outside its accepted set. */
  StatusBadSize = -6,               /**< A width, height or count is below 1, or not one that the operation allows. */
  StatusEmptyRange = -7,            /**< A parameter range is empty; the output count has been set to 0. */
  StatusNullPointer = -8,           /**< A required pointer is null. */
  StatusDivideByZero = -10,         /**< Division by a constant that is zero. */
  StatusOutOfRange = -11,           /**< A point is outside the region, or a count or duration outside its range. */
  StatusSpecMismatch = -13,         /**< The spec was not filled by this family. */
  StatusBadMode = -14,              /**< A mode or comparison selector is not accepted. */
  StatusBadStep = -16,              /**< A step does not cover a row, is not positive, or is too large. */
  StatusBadThreshold = -19,         /**< A threshold is negative. */
  StatusBadMaskSize = -33,          /**< A mask size is not accepted. */
  StatusBadAnchor = -34,            /**< The anchor is outside the kernel or mask. */
  StatusNumChannels = -47,          /**< The channel count is not accepted; some families use #StatusChannelCount. */
  StatusZeroDivisor = -51,          /**< The divisor of a separable filter is zero. */
  StatusBadChannelOfInterest = -52, /**< The channel of interest is not 1, 2 or 3. */
  StatusChannelCount = -53,         /**< The channel count is not accepted; some families use #StatusNumChannels. */
  StatusBadMetric = -56,            /**< A distance metric is below 1. */
  StatusBadDataType = -59,          /**< The data type is not accepted. */
  StatusMisalignedStep = -108,      /**< A step is not a multiple of the element size. */
  StatusBadBorder = -225,           /**< The border type is not accepted. */
  StatusBadNorm = -229,             /**< The norm selector is not accepted. */
  StatusBadFilterType = -230,       /**< The derivative filter selector is not accepted. */
  StatusSizeOverflow = -232,        /**< A size or step is too large for the type that has to hold it. */
  StatusInPlaceRefused = -9998,     /**< Source and destination are the same, and must not be. */

  StatusWarnEmptyMask = 1,           /**< The mask selects no pixel; the outputs are 0. */
  StatusWarnZeroDenominator = 2,     /**< A relative norm has a zero denominator; the result is NaN or infinite. */
  StatusWarnNegativeSqrt = 3,        /**< The square root of a negative number was taken. */
  StatusWarnSizeOverflow = 12,       /**< A size estimate exceeds 2147483647; a size is still written. */
  StatusWarnTooManyLines = 33,       /**< More lines were found than the output holds. */
  StatusWarnKernelNotSymmetric = 38, /**< The kernel was made symmetric from its first half. */
  StatusWarnRegionClipped = 48       /**< The region is not wholly inside the source; the covered part was done. */
};

/**
 * Where pixels outside a region come from: one kind, OR-ed with a flag for each side on which the image goes on in
 * memory. A flagged side is read instead of built, as far out as the kernel or mask reaches.
 */
typedef uint32_t BorderType;
/** Kinds and flags of #BorderType. */
enum VYX_OF(BorderType) {
  BorderReplicate = 1, /**< The nearest edge pixel: `a a | a b c | c c`. */
  BorderMirror = 3,    /**< Reflection about the edge pixel: `c b | a b c | b a`. */
  BorderNeutral = 5,   /**< Morphology only: a constant that never wins. */
  BorderConstant = 6,  /**< A value that the caller gives. */

  BorderInMemoryTop = 0x10,    /**< The rows above the region are readable. */
  BorderInMemoryBottom = 0x20, /**< The rows below the region are readable. */
  BorderInMemoryLeft = 0x40,   /**< The columns left of the region are readable. */
  BorderInMemoryRight = 0x80,  /**< The columns right of the region are readable. */
  BorderInMemory = 0xF0,       /**< All four sides are readable; needs no kind. */

  BorderStageInMemoryTop = 0x100,    /**< Morphology only: #BorderInMemoryTop for one stage of two. */
  BorderStageInMemoryBottom = 0x200, /**< Morphology only: #BorderInMemoryBottom for one stage of two. */
  BorderStageInMemoryLeft = 0x400,   /**< Morphology only: #BorderInMemoryLeft for one stage of two. */
  BorderStageInMemoryRight = 0x800   /**< Morphology only: #BorderInMemoryRight for one stage of two. */
};

/** An element type, as size queries and initialisers take it. */
typedef int32_t DataType;
/** Values of #DataType. */
enum VYX_OF(DataType) {
  DataType1u = 0,   /**< Bits; pixel k of a byte is bit k. */
  DataType8u = 1,   /**< `uint8_t` */
  DataType16u = 5,  /**< `uint16_t` */
  DataType16s = 7,  /**< `int16_t` */
  DataType32s = 11, /**< `int32_t` */
  DataType32f = 13, /**< `float` */
  DataType64f = 19  /**< `double` */
};

/** The size of a fixed square kernel. */
typedef int32_t MaskSizeCode;
/** Values of #MaskSizeCode. */
enum VYX_OF(MaskSizeCode) {
  MaskSize3x3 = 33, /**< Three by three. */
  MaskSize5x5 = 55  /**< Five by five. */
};

/** How two derivatives make a gradient magnitude. */
typedef int32_t GradientNorm;
/** Values of #GradientNorm. */
enum VYX_OF(GradientNorm) {
  GradientNormL1 = 2, /**< The sum of the absolute values. */
  GradientNormL2 = 4  /**< The square root of the sum of squares. */
};

/** A norm, or the connectivity of its unit ball. */
typedef int32_t NormType;
/** Values of #NormType. */
enum VYX_OF(NormType) {
  NormInf = 0, /**< The largest absolute value; eight neighbours. */
  NormL1 = 1,  /**< The sum of the absolute values; four neighbours. */
  NormL2 = 2   /**< The square root of the sum of squares. */
};

/** The derivative kernel of a gradient. */
typedef int32_t GradientFilterType;
/** Values of #GradientFilterType. */
enum VYX_OF(GradientFilterType) {
  GradientFilterSobel = 2,  /**< 3x3 or 5x5. */
  GradientFilterScharr = 5, /**< 3x3 only. */
  GradientFilterCentral = 8 /**< The central difference; 3x3 only. */
};

/** The derivative kernel of the eigenvalue functions. */
typedef int32_t EigenKernelType;
/** Values of #EigenKernelType. */
enum VYX_OF(EigenKernelType) {
  EigenKernelSobel = 0,    /**< Sobel. */
  EigenKernelScharr = 1,   /**< Scharr. */
  EigenKernelSobelNegX = 2 /**< Sobel with the x derivative negated. */
};

/** Which values a threshold replaces. */
typedef int32_t CompareOp;
/** Values of #CompareOp. */
enum VYX_OF(CompareOp) {
  CompareOpLess = 0,   /**< The result is the larger of value and threshold. */
  CompareOpGreater = 4 /**< The result is the smaller of value and threshold. */
};

/** How a float becomes an integer. Any value but the named ones adds one half and truncates. */
typedef int32_t RoundMode;
/** Values of #RoundMode. */
enum VYX_OF(RoundMode) {
  RoundModeZero = 0, /**< Toward zero. */
  RoundModeNear = 1  /**< To the nearest integer, ties to even. */
};

/** The size of a region in pixels. */
typedef struct ImageSize {
  int32_t width;  /**< Columns. */
  int32_t height; /**< Rows. */
} ImageSize;

/** The size of a region in pixels, for the `_L` functions. */
typedef struct ImageSizeL {
  int64_t width;  /**< Columns. */
  int64_t height; /**< Rows. */
} ImageSizeL;

/** A pixel position. */
typedef struct ImagePoint {
  int32_t x; /**< Column. */
  int32_t y; /**< Row. */
} ImagePoint;

/** A subpixel position. */
typedef struct ImagePoint32f {
  float x; /**< Column. */
  float y; /**< Row. */
} ImagePoint32f;

/** An upright rectangle of pixels. */
typedef struct ImageRect {
  int32_t x;      /**< Leftmost column. */
  int32_t y;      /**< Top row. */
  int32_t width;  /**< Columns. */
  int32_t height; /**< Rows. */
} ImageRect;

/** @} */

#endif

// Every flat export behind one signature, for the tests and the fuzz target.
#pragma once

#include <array>

#include "core/types.h"
#include "vyxkq.h"

namespace vyx::members {

// The values index Runs, so each kRuns list must follow this order. HasTwoStages also depends on
// dilate and erode coming first.
enum Operation { kDilate, kErode, kOpen, kClose, kTophat, kBlackhat, kGradient };

// Holds the arguments of every signature in their widest types. The offsets reach only functions
// that take them, and a form with 32-bit sizes needs steps and dimensions that fit in an int,
// because Invoke converts them without a check.
struct Arguments {
  const void* src;
  i64 srcStep;
  int srcOffset;
  void* dst;
  i64 dstStep;
  int dstOffset;
  ImageSizeL roi;
  BorderType border;
  const void* value;  // null stands for 0 where it is passed by value
  const void* spec;
  u8* buffer;
};

// Value is the type of the border parameter in the export. A pointer is passed on as it is, null
// included; otherwise a single T is read from it, with null standing for zero.
template <typename T, typename Value>
Value BorderValue(const void* value) {
  if constexpr (std::is_pointer_v<Value>) {
    return static_cast<Value>(value);
  } else {
    return value != nullptr ? *static_cast<const T*>(value) : T{};
  }
}

// The template arguments are deduced from the function pointer, so one definition serves both size
// widths, each element type and each spec type. The explicit Step conversions are needed because a
// braced list refuses to narrow i64 to int.
template <typename T, typename Step, typename Size, typename Value, typename Spec>
Status Invoke(Status (*f)(const T*, Step, T*, Step, Size, BorderType, Value, const Spec*, u8*), const Arguments& a) {
  return f(static_cast<const T*>(a.src), a.srcStep, static_cast<T*>(a.dst), a.dstStep,
           {Step(a.roi.width), Step(a.roi.height)}, a.border, BorderValue<T, Value>(a.value),
           static_cast<const Spec*>(a.spec), a.buffer);
}

// Serves exports that take an offset after each step, as the 1u ones do. They have eleven
// parameters against nine above, so only one overload can match. The data pointer is to bytes, and
// the border value is read as u8.
template <typename Step, typename Size, typename Value, typename Spec>
Status Invoke(Status (*f)(const u8*, Step, int, u8*, Step, int, Size, BorderType, Value, const Spec*, u8*),
              const Arguments& a) {
  return f(static_cast<const u8*>(a.src), a.srcStep, a.srcOffset, static_cast<u8*>(a.dst), a.dstStep, a.dstOffset,
           {Step(a.roi.width), Step(a.roi.height)}, a.border, BorderValue<u8, Value>(a.value),
           static_cast<const Spec*>(a.spec), a.buffer);
}

// Taking the export as a template argument gives each one its own function with a common
// signature, so they can be stored in a plain array of pointers.
template <auto Function>
Status Run(const Arguments& arguments) {
  return Invoke(Function, arguments);
}

using Runs = std::array<Status (*)(const Arguments&), 7>;  // by Operation

// The functions must be given in the order of Operation. The array would refuse an eighth, but a
// missing one would leave a null pointer at the end that fails only when called.
template <auto... Functions>
inline constexpr Runs kRuns = {Run<Functions>...};

// The spec type differs between exports and is needed to cast the void pointer. The generic lambda
// deduces it from the type of Function, so no table entry has to name it.
template <auto Function>
Status Init(ImageSize roi, const u8* mask, ImageSize maskSize, void* spec, u8* buffer) {
  return [&]<typename Spec>(Status (*init)(ImageSize, const u8*, ImageSize, Spec*, u8*)) {
    return init(roi, mask, maskSize, static_cast<Spec*>(spec), buffer);
  }(Function);
}

// One element type and channel count with its exports. The plain size and init functions serve
// dilate and erode, the adv ones the other five operations; the two int outputs are the spec size
// and then the buffer size. These four are for 32-bit sizes only: with wide sizes, Form calls
// shared functions and passes type and channels where they are needed.
struct Member {
  DataType type;
  int channels;
  Status (*getSize)(ImageSize, ImageSize, int*, int*), (*advGetSize)(ImageSize, ImageSize, int*, int*);
  Status (*init)(ImageSize, const u8*, ImageSize, void*, u8*), (*advInit)(ImageSize, const u8*, ImageSize, void*, u8*);
  Runs narrow, wide;
};

// Must list the entries of kMembers in the same order, so that kMembers[k16s], for example, is the
// fifth entry.
enum MemberIndex { k8uC1, k8uC3, k8uC4, k16u, k16s, k32fC1, k32fC3, k32fC4, k1u };

// In each entry the first kRuns list has the exports with 32-bit sizes and the second the _L ones.
// A swapped pair of the same signature would still compile, so a new entry needs its order checked
// against Operation by hand.
inline const Member kMembers[] = {
    {DataType8u, 1, vyxiMorphologyBorderGetSize_8u_C1R, vyxiMorphAdvGetSize_8u_C1R,
     Init<vyxiMorphologyBorderInit_8u_C1R>, Init<vyxiMorphAdvInit_8u_C1R>,
     kRuns<vyxiDilateBorder_8u_C1R, vyxiErodeBorder_8u_C1R, vyxiMorphOpenBorder_8u_C1R, vyxiMorphCloseBorder_8u_C1R,
           vyxiMorphTophatBorder_8u_C1R, vyxiMorphBlackhatBorder_8u_C1R, vyxiMorphGradientBorder_8u_C1R>,
     kRuns<vyxiDilate_8u_C1R_L, vyxiErode_8u_C1R_L, vyxiMorphOpen_8u_C1R_L, vyxiMorphClose_8u_C1R_L,
           vyxiMorphTophat_8u_C1R_L, vyxiMorphBlackhat_8u_C1R_L, vyxiMorphGradient_8u_C1R_L>},
    {DataType8u, 3, vyxiMorphologyBorderGetSize_8u_C3R, vyxiMorphAdvGetSize_8u_C3R,
     Init<vyxiMorphologyBorderInit_8u_C3R>, Init<vyxiMorphAdvInit_8u_C3R>,
     kRuns<vyxiDilateBorder_8u_C3R, vyxiErodeBorder_8u_C3R, vyxiMorphOpenBorder_8u_C3R, vyxiMorphCloseBorder_8u_C3R,
           vyxiMorphTophatBorder_8u_C3R, vyxiMorphBlackhatBorder_8u_C3R, vyxiMorphGradientBorder_8u_C3R>,
     kRuns<vyxiDilate_8u_C3R_L, vyxiErode_8u_C3R_L, vyxiMorphOpen_8u_C3R_L, vyxiMorphClose_8u_C3R_L,
           vyxiMorphTophat_8u_C3R_L, vyxiMorphBlackhat_8u_C3R_L, vyxiMorphGradient_8u_C3R_L>},
    {DataType8u, 4, vyxiMorphologyBorderGetSize_8u_C4R, vyxiMorphAdvGetSize_8u_C4R,
     Init<vyxiMorphologyBorderInit_8u_C4R>, Init<vyxiMorphAdvInit_8u_C4R>,
     kRuns<vyxiDilateBorder_8u_C4R, vyxiErodeBorder_8u_C4R, vyxiMorphOpenBorder_8u_C4R, vyxiMorphCloseBorder_8u_C4R,
           vyxiMorphTophatBorder_8u_C4R, vyxiMorphBlackhatBorder_8u_C4R, vyxiMorphGradientBorder_8u_C4R>,
     kRuns<vyxiDilate_8u_C4R_L, vyxiErode_8u_C4R_L, vyxiMorphOpen_8u_C4R_L, vyxiMorphClose_8u_C4R_L,
           vyxiMorphTophat_8u_C4R_L, vyxiMorphBlackhat_8u_C4R_L, vyxiMorphGradient_8u_C4R_L>},
    {DataType16u, 1, vyxiMorphologyBorderGetSize_16u_C1R, vyxiMorphAdvGetSize_16u_C1R,
     Init<vyxiMorphologyBorderInit_16u_C1R>, Init<vyxiMorphAdvInit_16u_C1R>,
     kRuns<vyxiDilateBorder_16u_C1R, vyxiErodeBorder_16u_C1R, vyxiMorphOpenBorder_16u_C1R, vyxiMorphCloseBorder_16u_C1R,
           vyxiMorphTophatBorder_16u_C1R, vyxiMorphBlackhatBorder_16u_C1R, vyxiMorphGradientBorder_16u_C1R>,
     kRuns<vyxiDilate_16u_C1R_L, vyxiErode_16u_C1R_L, vyxiMorphOpen_16u_C1R_L, vyxiMorphClose_16u_C1R_L,
           vyxiMorphTophat_16u_C1R_L, vyxiMorphBlackhat_16u_C1R_L, vyxiMorphGradient_16u_C1R_L>},
    {DataType16s, 1, vyxiMorphologyBorderGetSize_16s_C1R, vyxiMorphAdvGetSize_16s_C1R,
     Init<vyxiMorphologyBorderInit_16s_C1R>, Init<vyxiMorphAdvInit_16s_C1R>,
     kRuns<vyxiDilateBorder_16s_C1R, vyxiErodeBorder_16s_C1R, vyxiMorphOpenBorder_16s_C1R, vyxiMorphCloseBorder_16s_C1R,
           vyxiMorphTophatBorder_16s_C1R, vyxiMorphBlackhatBorder_16s_C1R, vyxiMorphGradientBorder_16s_C1R>,
     kRuns<vyxiDilate_16s_C1R_L, vyxiErode_16s_C1R_L, vyxiMorphOpen_16s_C1R_L, vyxiMorphClose_16s_C1R_L,
           vyxiMorphTophat_16s_C1R_L, vyxiMorphBlackhat_16s_C1R_L, vyxiMorphGradient_16s_C1R_L>},
    {DataType32f, 1, vyxiMorphologyBorderGetSize_32f_C1R, vyxiMorphAdvGetSize_32f_C1R,
     Init<vyxiMorphologyBorderInit_32f_C1R>, Init<vyxiMorphAdvInit_32f_C1R>,
     kRuns<vyxiDilateBorder_32f_C1R, vyxiErodeBorder_32f_C1R, vyxiMorphOpenBorder_32f_C1R, vyxiMorphCloseBorder_32f_C1R,
           vyxiMorphTophatBorder_32f_C1R, vyxiMorphBlackhatBorder_32f_C1R, vyxiMorphGradientBorder_32f_C1R>,
     kRuns<vyxiDilate_32f_C1R_L, vyxiErode_32f_C1R_L, vyxiMorphOpen_32f_C1R_L, vyxiMorphClose_32f_C1R_L,
           vyxiMorphTophat_32f_C1R_L, vyxiMorphBlackhat_32f_C1R_L, vyxiMorphGradient_32f_C1R_L>},
    {DataType32f, 3, vyxiMorphologyBorderGetSize_32f_C3R, vyxiMorphAdvGetSize_32f_C3R,
     Init<vyxiMorphologyBorderInit_32f_C3R>, Init<vyxiMorphAdvInit_32f_C3R>,
     kRuns<vyxiDilateBorder_32f_C3R, vyxiErodeBorder_32f_C3R, vyxiMorphOpenBorder_32f_C3R, vyxiMorphCloseBorder_32f_C3R,
           vyxiMorphTophatBorder_32f_C3R, vyxiMorphBlackhatBorder_32f_C3R, vyxiMorphGradientBorder_32f_C3R>,
     kRuns<vyxiDilate_32f_C3R_L, vyxiErode_32f_C3R_L, vyxiMorphOpen_32f_C3R_L, vyxiMorphClose_32f_C3R_L,
           vyxiMorphTophat_32f_C3R_L, vyxiMorphBlackhat_32f_C3R_L, vyxiMorphGradient_32f_C3R_L>},
    {DataType32f, 4, vyxiMorphologyBorderGetSize_32f_C4R, vyxiMorphAdvGetSize_32f_C4R,
     Init<vyxiMorphologyBorderInit_32f_C4R>, Init<vyxiMorphAdvInit_32f_C4R>,
     kRuns<vyxiDilateBorder_32f_C4R, vyxiErodeBorder_32f_C4R, vyxiMorphOpenBorder_32f_C4R, vyxiMorphCloseBorder_32f_C4R,
           vyxiMorphTophatBorder_32f_C4R, vyxiMorphBlackhatBorder_32f_C4R, vyxiMorphGradientBorder_32f_C4R>,
     kRuns<vyxiDilate_32f_C4R_L, vyxiErode_32f_C4R_L, vyxiMorphOpen_32f_C4R_L, vyxiMorphClose_32f_C4R_L,
           vyxiMorphTophat_32f_C4R_L, vyxiMorphBlackhat_32f_C4R_L, vyxiMorphGradient_32f_C4R_L>},
    {DataType1u, 1, vyxiMorphologyBorderGetSize_1u_C1R, vyxiMorphAdvGetSize_1u_C1R,
     Init<vyxiMorphologyBorderInit_1u_C1R>, Init<vyxiMorphAdvInit_1u_C1R>,
     kRuns<vyxiDilateBorder_1u_C1R, vyxiErodeBorder_1u_C1R, vyxiMorphOpenBorder_1u_C1R, vyxiMorphCloseBorder_1u_C1R,
           vyxiMorphTophatBorder_1u_C1R, vyxiMorphBlackhatBorder_1u_C1R, vyxiMorphGradientBorder_1u_C1R>,
     kRuns<vyxiDilate_1u_C1R_L, vyxiErode_1u_C1R_L, vyxiMorphOpen_1u_C1R_L, vyxiMorphClose_1u_C1R_L,
           vyxiMorphTophat_1u_C1R_L, vyxiMorphBlackhat_1u_C1R_L, vyxiMorphGradient_1u_C1R_L>},
};

// One operation of one member, with 32-bit or 64-bit sizes.
struct Form {
  // Only a reference is kept, so the member must outlive the form; the entries of kMembers live as
  // long as the program.
  const Member& member;
  Operation operation;
  bool wide;

  // True for everything after kErode, gradient included. It decides which size and init functions
  // apply and which type the spec has, so it has to agree between GetSizes, Initialise and the
  // run.
  bool HasTwoStages() const { return operation > kErode; }

  Status GetSizes(ImageSize roi, ImageSize mask, i64& spec, i64& buffer) const {
    const ImageSizeL roiL = Widen(roi), maskL = Widen(mask);
    if (!wide) {
      // The exports write ints, so locals are needed before widening. Both outputs are assigned
      // even when the status is an error, and then hold 0 unless the export wrote something.
      int specSize = 0, bufferSize = 0;
      const Status status = (HasTwoStages() ? member.advGetSize : member.getSize)(roi, mask, &specSize, &bufferSize);
      spec = specSize;
      buffer = bufferSize;
      return status;
    }
    // For a two-stage form this picks the erode function, but it is not used: the return below
    // takes the vyxiMorph one instead.
    const auto getSpecSize = operation == kDilate ? vyxiDilateGetSpecSize_L : vyxiErodeGetSpecSize_L;
    const auto getBufferSize = HasTwoStages()         ? vyxiMorphGetBufferSize_L
                               : operation == kDilate ? vyxiDilateGetBufferSize_L
                                                      : vyxiErodeGetBufferSize_L;
    // Any nonzero status returns here, before spec is set, so a caller must not use spec after a
    // failure.
    if (const Status status = getBufferSize(roiL, maskL, member.type, member.channels, &buffer)) return status;
    // The two-stage spec size depends on type and channels; for dilate and erode they matter only
    // to the buffer size.
    return HasTwoStages() ? vyxiMorphGetSpecSize_L(roiL, maskL, member.type, member.channels, &spec)
                          : getSpecSize(roiL, maskL, &spec);
  }

  Status Initialise(ImageSize roi, const u8* mask, ImageSize maskSize, void* spec, u8* buffer) const {
    // Only this path uses the buffer during initialisation. The wide functions take none, so with
    // wide sizes the argument is ignored.
    if (!wide) return (HasTwoStages() ? member.advInit : member.init)(roi, mask, maskSize, spec, buffer);
    if (HasTwoStages())
      return vyxiMorphInit_L(Widen(roi), mask, Widen(maskSize), member.type, member.channels,
                             static_cast<MorphAdvSpecL*>(spec));
    // The single-stage init receives neither type nor channels, whereas the two-stage one above
    // needs both.
    const auto init = operation == kDilate ? vyxiDilateInit_L : vyxiErodeInit_L;
    return init(Widen(roi), mask, Widen(maskSize), static_cast<MorphSpecL*>(spec));
  }

  // The cast is unchecked: spec must have been initialised by a two-stage form with the same width
  // of sizes. A dilate or erode spec has another type.
  Status SetMode(int mode, void* spec) const {
    return wide ? vyxiMorphSetMode_L(mode, static_cast<MorphAdvSpecL*>(spec))
                : vyxiMorphSetMode(mode, static_cast<MorphAdvSpec*>(spec));
  }

  // The spec and buffer in the arguments must come from GetSizes and Initialise of a matching
  // form, because Invoke casts the spec from void without being able to verify it.
  Status operator()(const Arguments& arguments) const {
    return (wide ? member.wide : member.narrow)[operation](arguments);
  }
};

}  // namespace vyx::members

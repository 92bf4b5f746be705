/*
 * Calls the morphological reconstruction routines and their buffer size query: Query feeds the
 * query extreme sizes, while Reconstruct sizes a buffer, then dilates or erodes a marker image in
 * place under a mask.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void Query(Input& in) {
  // Starts positive, so a refusal that writes nothing passes the check.
  int size = 1;
  vyxiMorphReconstructGetBufferSize({in.HostileInt(), in.HostileInt()}, in.Between(0, 20), in.Mostly(1), &size);
  Require(size > 0, "a size wrapped");
}

template <typename T, auto Dilate, auto Erode>
void Reconstruct(Input& in) {
  const ImageSize roi = in.Size(70, 20);
  const Buffer buffer = Sized(in, vyxiMorphReconstructGetBufferSize, roi, kDataType<T>, 1);
  const auto mask = Image<T>::Filled(in, roi), marker = Image<T>::Filled(in, roi);
  in.Pick({Dilate, Erode})(in.MaybeNull(mask.data()), mask.HostileStep(in), marker.data(), marker.HostileStep(in), roi,
                           in.MaybeNull(buffer.data()), in.Mostly(in.Bool()));
  // The marker is input and output at once and was filled beforehand, so only the bytes around its
  // pixels can be checked.
  marker.RequirePaddingUntouched();
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      Query,
      Reconstruct<u8, vyxiMorphReconstructDilate_8u_C1IR, vyxiMorphReconstructErode_8u_C1IR>,
      Reconstruct<u16, vyxiMorphReconstructDilate_16u_C1IR, vyxiMorphReconstructErode_16u_C1IR>,
      Reconstruct<float, vyxiMorphReconstructDilate_32f_C1IR, vyxiMorphReconstructErode_32f_C1IR>,
      Reconstruct<double, vyxiMorphReconstructDilate_64f_C1IR, vyxiMorphReconstructErode_64f_C1IR>,
  })(in);
}

}  // namespace vyx::fuzz

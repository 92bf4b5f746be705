// The foreground update and the background image of the Gaussian-mixture model.
//
// Four pixels go through the update in lockstep, so each visits positions that only a neighbour needs, and that shows
// in the weights. A single pixel has rules of its own in a few places, each marked by `Width == 1`; callers rely on
// both.

#include "core/checks.h"
#include "motion/mixture_pixels.h"

namespace vyx {
namespace {

struct Rates {
  float alpha;  // what a matching component gains
  float beta;   // what every weight keeps
  float drain;  // what every weight then loses, and the weight below which it is cut

  Rates(const FgmmState& state, double learningRate) {
    const bool given = learningRate >= 0 && state.frameCount > 1;
    const double rate = given ? learningRate : 1.0 / std::max(std::min(2 * state.frameCount, state.historyLength), 1u);
    alpha = static_cast<float>(rate);
    beta = 1 - alpha;
    drain = static_cast<float>(rate * state.pruneFactor);
  }
};

template <int Width>
class MixtureUpdate {
 public:
  MixtureUpdate(const FgmmState& model, Rates rates, MixturePixels<Width> pixels, const u8* src)
      : model_(model),
        rates_(rates),
        components_(static_cast<int>(model.componentCount)),
        pixels_(pixels),
        colour_(pixels.LoadColour(src)),
        count_(pixels.Count()) {}

  void Run(u8* mask) {
    UpdateWeights();
    if (Any(~matched_)) InsertComponent();
    const Ints shadow = model_.shadowEnabled ? FindShadows(~background_) : Ints{};
    pixels_.StoreBytes(mask, ~background_ & (shadow ? Each(int{model_.shadowLabel}) : Each(255)));
  }

 private:
  // Ages every weight, lets the first component that is near enough learn the colour, and normalises.
  void UpdateWeights() {
    F32x4 total = {};
    Ints remaining = count_;
    int k = 0;
    for (; (Width == 1 || k < components_) && Any(remaining > 0); ++k) {
      F32x4 weight = rates_.beta * pixels_.Weight(k) - rates_.drain;
      const Ints searching = (remaining > 0) & ~matched_;
      const Ints match = Any(searching) ? TryComponent(k, searching, total, weight) : Ints{};

      const Ints cut = weight < rates_.drain;
      pixels_.SetWeight(k, (cut & ~match) ? F32x4{} : weight);
      if (Any(match)) MoveUp(k, match, weight);
      total = cut ? total : total + weight;
      remaining += cut - 1;  // a cut weight also takes the last position out of the pass
    }

    total = total == 0 ? Each(1.0f) : total;
    if constexpr (Width == 1) {
      for (int j = 0; j < k + remaining[0]; ++j) pixels_.SetWeight(j, pixels_.Weight(j) * (1 / total));
    } else {
      for (int j = 0; j < components_; ++j) pixels_.SetWeight(j, pixels_.Weight(j) / total);
    }
  }

  // Returns the lanes that match position k, having raised their weight and updated their record.
  Ints TryComponent(int k, Ints searching, F32x4 heavier, F32x4& weight) {
    const auto [mean, variance] = pixels_.Record(k);
    const Colour offset = mean - colour_;
    const F32x4 distance = Dot(offset, offset);
    background_ |= searching & (heavier < model_.backgroundWeight) & (distance < model_.backgroundThreshold * variance);

    const Ints match = searching & (distance < model_.matchThreshold * variance);
    if (!Any(match)) return match;
    matched_ |= match;
    weight = match ? weight + rates_.alpha : weight;
    const F32x4 share = weight == 0 ? F32x4{} : rates_.alpha / weight;
    const F32x4 learnt = variance + share * (distance - variance);
    const F32x4 bounded = Min(Max(learnt, Each(model_.minVariance)), Each(model_.maxVariance));
    pixels_.SetRecord(k, {Select(match, mean - share * offset, mean), match ? bounded : variance});
    return match;
  }

  void MoveUp(int k, Ints match, F32x4 weight) const {
    for (int j = k - 1; j >= 0; --j) {
      const F32x4 above = pixels_.Weight(j);
      const Ints overtakes = match & (Width == 1 ? ~(weight < above) : above <= weight);
      if (!Any(overtakes)) break;
      pixels_.SwapWithNext(j, overtakes);
    }
  }

  // Gives each pixel that matched nothing a component of its own colour, in place of the lightest if it has no room.
  void InsertComponent() {
    const Ints lanes = ~matched_, position = Min(count_, Each(components_ - 1));
    count_ = Min(count_ - lanes, Each(components_));
    pixels_.SetCount(count_);

    const F32x4 initial = count_ == 1 ? Each(1.0f) : Each(rates_.alpha);
    for (int k = 0; k < (Width == 1 ? position[0] + 1 : components_); ++k) {
      const F32x4 weight = pixels_.Weight(k);
      pixels_.SetWeight(k, lanes ? (position == k ? initial : weight * rates_.beta) : weight);
    }
    for (int lane = 0; lane < Width; ++lane) {
      if (lanes[lane] == 0) continue;
      Store(pixels_.RecordAddress(position[lane], lane),
            F32x4{colour_.c0[lane], colour_.c1[lane], colour_.c2[lane], model_.initialVariance});
    }
    for (int j = components_ - 2; j >= 0; --j) {
      const Ints overtakes = lanes & (j < position) & ~(pixels_.Weight(j) > rates_.alpha);
      if (Any(overtakes)) pixels_.SwapWithNext(j, overtakes);
    }
  }

  // A shadow is a background component, dimmed.
  Ints FindShadows(Ints undecided) const {
    Ints shadow = {};
    F32x4 covered = {};
    for (int j = 0; Width == 1 || j < components_; ++j) {
      undecided &= j < count_;
      if (!Any(undecided)) break;

      const auto [m, variance] = pixels_.Record(j);
      const F32x4 square = Width == 1 ? m.c1 * m.c1 + (m.c2 * m.c2 + m.c0 * m.c0) : Dot(m, m);
      const F32x4 projection = Dot(m, colour_), ratio = projection / square;
      const Colour offset = ratio * m - colour_;
      const F32x4 spread = model_.backgroundThreshold * variance;
      const F32x4 limit = Width == 1 ? (ratio * ratio) * spread : ratio * (spread * ratio);

      undecided &= square != 0;
      shadow |= undecided & (projection <= square) & (projection >= model_.shadowMinRatio * square) &
                (Dot(offset, offset) < limit);
      covered += pixels_.Weight(j);
      undecided &= ~shadow & ~(covered > model_.backgroundWeight);
    }
    return shadow;
  }

  const FgmmState& model_;
  const Rates rates_;
  const int components_;
  const MixturePixels<Width> pixels_;
  const Colour colour_;
  Ints count_;
  Ints matched_ = {};
  Ints background_ = {};
};

// The state comes by value, so that no store to a plane can alias its parameters.
[[gnu::flatten]] void UpdateForeground(const FgmmState model, Rates rates, Rows<const u8> src, Rows<u8> dst,
                                       ImageSize roi) {
  ForEachMixtureGroup(model, roi, [&](auto pixels, i64 x, i64 y) {
    MixtureUpdate(model, rates, pixels, src[y] + 3 * x).Run(dst[y] + x);
  });
}

template <int Width>
void WriteBackground(const FgmmState& model, MixturePixels<Width> pixels, u8* dst) {
  const Ints count = pixels.Count();
  Colour sum = {};
  F32x4 covered = {};
  Ints adding = count > 0;
  for (int j = 0; Any(adding); ++j) {
    const F32x4 weight = pixels.Weight(j);
    sum = Select(adding, sum + weight * pixels.Record(j).mean, sum);
    covered = adding ? covered + weight : covered;
    adding &= (j + 1 < count) & ~(covered > model.backgroundWeight);
  }

  // A mean beyond 16 bits gives 0, and so does the NaN of a pixel without weight.
  const auto level = [&](F32x4 channel) {
    const Ints rounded = reinterpret_cast<Ints>(_mm_cvtps_epi32(channel / covered));
    return reinterpret_cast<__m128i>(rounded & (rounded <= kHighest<i16>));
  };
  const __m128i planar =
      _mm_packus_epi16(_mm_packs_epi32(level(sum.c0), level(sum.c1)), _mm_packs_epi32(level(sum.c2), __m128i{}));
  const __m128i interleaved = _mm_shuffle_epi8(planar, _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, 0, 0, 0, 0));
  StoreBits(dst, interleaved, Whole<3 * Width>{});
}

Status CheckFrame(ImageSize roi, const u8* state, auto... images) {
  if (AnyNull(state, images...)) return StatusNullPointer;
  if (AnyStepNotPositive(images...)) return StatusBadStep;
  if (IsEmpty(roi) || i64{roi.width} * roi.height > FgmmStateIn(state).pixelCount) return StatusBadSize;
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiFGMMForeground_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                 uint8_t* pState, const FgmmParams* pModel, double learningRate) {
  const Rows<const u8> src = {pSrc, srcStep};
  const Rows<u8> dst = {pDst, dstStep};
  if (const Status status = CheckFrame(roiSize, pState, src, dst)) return status;
  FgmmState& state = FgmmStateIn(pState);
  if (pModel != nullptr) {
    const auto params = ReadUnaligned<FgmmParams>(pModel);
    if (params.componentCount < 1 || params.componentCount > state.maxComponents) return StatusBadArgument;
    state.SetParameters(params);
  }

  ++state.frameCount;
  UpdateForeground(state, Rates(state, learningRate), src, dst, roiSize);
  return StatusOk;
}

[[gnu::flatten]] Status vyxiFGMMBackground_8u_C3R(uint8_t* pDst, int dstStep, ImageSize roiSize,
                                                  const uint8_t* pState) {
  const Rows<u8> dst = {pDst, dstStep};
  if (const Status status = CheckFrame(roiSize, pState, dst)) return status;

  const FgmmState model = FgmmStateIn(pState);
  ForEachMixtureGroup(model, roiSize,
                      [&](auto pixels, i64 x, i64 y) { WriteBackground(model, pixels, dst[y] + 3 * x); });
  return StatusOk;
}

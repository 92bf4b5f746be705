// From averaged structure matrices to their eigenvalues. The order of the operations is part of the result.
#pragma once

#include "features/structure/products.h"

namespace vyx {

// One float for each pixel. Scales last.
void MinEigenValKernel_32f(const StructureMatrix& means, Rows<float> dst, ImageSize size, float scale);

// Six floats for each pixel. Scales first. `xSign` multiplies the cross term of the eigenvectors.
void EigenValsVecsKernel_32f(const StructureMatrix& means, Rows<float> dst, ImageSize size, float scale, float xSign);

}  // namespace vyx

// Everything that a family's tests need.
#pragma once

#include "support/border_reference.h"
#include "support/cache_size.h"
#include "support/cases.h"
#include "support/fenced_memory.h"
#include "support/image.h"
#include "support/random.h"
#include "support/size_queries.h"
#include "vyxkq.h"

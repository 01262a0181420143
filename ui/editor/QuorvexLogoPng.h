#pragma once

#include <cstddef>

// The console's nameplate logo: a 360 x 172 PNG with alpha, compiled in by scripts/make_logo.py.
extern const unsigned char kQuorvexLogoPng[];
extern const std::size_t kQuorvexLogoPngSize;

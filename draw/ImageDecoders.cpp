// The image decoders in registration order: BMP first, then PNG.

#include "draw/ImageInternal.h"

#include <cmath>

const std::vector<ImageDecoder>& GetImageDecoders() {
    static const std::vector<ImageDecoder> decoders = {
        {"BMP", IsBMPData, DecodeBMP},
        {"PNG", IsPNGData, DecodePNG},
    };
    return decoders;
}

namespace draw_internal {

int DotsFromPixelsPerMetre(int pixels, int64_t ppm) {
    // Headers are read before they are checked: a negative size has no physical size either.
    if (ppm <= 0 || pixels <= 0) return 0;
    double dots = std::floor(pixels * 600.0 / (double(ppm) * 0.0254) + 0.5);
    return dots > 1e9 ? 0 : int(dots);
}

} // namespace draw_internal

Image DecodeImage(std::string_view data) {
    for (const ImageDecoder& decoder : GetImageDecoders())
        if (decoder.recognises(data)) return decoder.decode(data);
    return {};
}

// The image decoders in registration order: BMP first, then PNG.

#include "draw/Draw.h"

const std::vector<ImageDecoder>& GetImageDecoders() {
    static const std::vector<ImageDecoder> decoders = {
        {"BMP", IsBMPData, DecodeBMP},
        {"PNG", IsPNGData, DecodePNG},
    };
    return decoders;
}

Image DecodeImage(std::string_view data) {
    for (const ImageDecoder& decoder : GetImageDecoders())
        if (decoder.recognises(data)) return decoder.decode(data);
    return {};
}

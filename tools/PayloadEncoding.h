// Encodings used when the document is compiled into the program: the 7-bit payload encoding of
// embedded objects in QTF text, and the "image" object payload (13-byte header + zlib pixels).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

// Every output byte is 0x80 or above: each group of up to seven payload bytes becomes a lead
// byte (0x80 plus bit 7 of the group's i-th byte at bit i) followed by the group's bytes with
// bit 7 set. `line` > 0 inserts a line feed after every `line` output bytes (readers skip it).
inline std::string EncodeSevenBit(std::string_view payload, int line = 0) {
    std::string out;
    out.reserve(payload.size() + payload.size() / 7 + 2);
    int column = 0;
    auto put = [&](unsigned char c) {
        out += char(c);
        if (line > 0 && ++column == line) {
            out += '\n';
            column = 0;
        }
    };
    for (size_t i = 0; i < payload.size(); i += 7) {
        size_t n = std::min<size_t>(7, payload.size() - i);
        unsigned char lead = 0x80;
        for (size_t k = 0; k < n; k++)
            if (uint8_t(payload[i + k]) & 0x80) lead |= uint8_t(1u << k);
        put(lead);
        for (size_t k = 0; k < n; k++) put(uint8_t(payload[i + k]) | 0x80);
    }
    return out;
}

// zlib stream of `data` at the default level (deflate, 15-bit window, memory level 8, default
// strategy); an empty string when zlib fails.
inline std::string ZlibCompress(std::string_view data) {
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// "image" payload of width x height RGBA pixels (straight alpha, rows top to bottom): empty
// when there are no pixels or all are transparent; 3 bytes per pixel when all are opaque.
inline std::string ImagePayload(const uint8_t* rgba, int width, int height, int hot_x, int hot_y,
                                int dots_x, int dots_y) {
    size_t count = size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0);
    bool any_visible = false, all_opaque = true;
    for (size_t i = 0; i < count; i++) {
        any_visible |= rgba[4 * i + 3] != 0;
        all_opaque &= rgba[4 * i + 3] == 255;
    }
    if (!any_visible) return {};
    int bpp = all_opaque ? 3 : 4;
    std::string pixels;
    pixels.reserve(count * bpp);
    for (size_t i = 0; i < count; i++)
        pixels.append(reinterpret_cast<const char*>(rgba + 4 * i), bpp);
    std::string out;
    out += char(bpp);
    for (int v : {width, height, hot_x, hot_y, dots_x, dots_y}) {
        out += char(v & 255);
        out += char(v >> 8 & 255);
    }
    return out + ZlibCompress(pixels);
}

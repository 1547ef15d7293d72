// Byte streams of the model's stored forms (packed paragraphs, object payloads): little-endian
// integers, byte strings with a one-byte or 255 + 32-bit length, wide strings likewise with a
// one-byte count up to 254. Internal to the rich text model.
//
// ByteReader never reads outside its input: a read past the end answers false and leaves the
// reader at the end; a length pointing past the end gives what is there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

class ByteWriter {
public:
    std::string out;

    void Byte(int v) { out += char(uint8_t(v)); }
    void U16(uint32_t v) {
        Byte(int(v & 255));
        Byte(int(v >> 8 & 255));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Bytes(std::string_view s) {
        if (s.size() <= 126) {
            Byte(int(s.size()));
        } else {
            Byte(255);
            U32(uint32_t(s.size()));
        }
        out += s;
    }
    void Wide(std::u16string_view s) {
        if (s.size() <= 254) {
            Byte(int(s.size()));
        } else {
            Byte(255);
            U32(uint32_t(s.size()));
        }
        for (char16_t c : s) U16(c);
    }
    // A text of ASCII (the common case) is copied in one piece; any other is sized in one pass
    // and written in a second, so that a run of text costs one growth of the output.
    void Utf8(std::u16string_view text) {
        const size_t at = out.size();
        unsigned bits = 0;
        for (char16_t c : text) bits |= c;
        if (bits < 0x80) {
            out.resize(at + text.size());
            char* d = out.data() + at;
            for (char16_t c : text) *d++ = char(c);
            return;
        }
        size_t n = 0;
        for (char16_t c : text) n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        out.resize(at + n);
        char* d = out.data() + at;
        for (char16_t c : text) {
            if (c < 0x80) {
                *d++ = char(c);
            } else if (c < 0x800) {
                *d++ = char(0xC0 | c >> 6);
                *d++ = char(0x80 | (c & 0x3F));
            } else {
                // Every unit from 0x800 up, the 0xEExx block included, takes three bytes, so
                // that every unit a paragraph may hold comes back unchanged.
                *d++ = char(0xE0 | c >> 12);
                *d++ = char(0x80 | (c >> 6 & 0x3F));
                *d++ = char(0x80 | (c & 0x3F));
            }
        }
    }
};

class ByteReader {
public:
    explicit ByteReader(std::string_view s) : s_(s) {}

    bool AtEnd() const { return pos_ >= s_.size(); }
    size_t Left() const { return s_.size() - pos_; }
    int Peek() const { return uint8_t(s_[pos_]); }
    // Each read answers false (and reads nothing useful) past the end.
    bool Byte(int& v) {
        if (AtEnd()) return false;
        v = uint8_t(s_[pos_++]);
        return true;
    }
    bool U16(uint32_t& v) {
        if (Left() < 2) return Fail();
        v = Get16();
        return true;
    }
    bool S16(int& v) {
        uint32_t u;
        if (!U16(u)) return false;
        v = int16_t(uint16_t(u));
        return true;
    }
    bool U32(uint32_t& v) {
        if (Left() < 4) return Fail();
        uint32_t lo = Get16();
        v = lo | Get16() << 16;
        return true;
    }
    void Skip(size_t n) { pos_ += std::min(n, Left()); }
    // A byte string; a length pointing past the end gives what is there and ends the input.
    bool Bytes(std::string& v) {
        int b;
        if (!Byte(b)) return false;
        size_t len;
        if (b == 255) {
            uint32_t l;
            if (!U32(l)) return false;
            if (l & 0x80000000u) {
                l &= 0x7FFFFFFFu;
                Skip(1);
            }
            len = l;
        } else if (b & 0x80) {
            len = size_t(b & 0x7F);
            Skip(1);
        } else {
            len = size_t(b);
        }
        size_t n = std::min(len, Left());
        v.assign(s_.substr(pos_, n));
        pos_ += n;
        return n == len;
    }
    bool Wide(std::u16string& v) {
        int b;
        if (!Byte(b)) return false;
        size_t count = size_t(b);
        if (b == 255) {
            uint32_t l;
            if (!U32(l)) return false;
            count = l;
        }
        size_t n = std::min(count, Left() / 2);
        v.resize(n);
        for (size_t i = 0; i < n; i++) v[i] = char16_t(Get16());
        if (n < count) pos_ = s_.size();
        return n == count;
    }
    // Characters of the run stream appended to `text`, up to the next byte below 32 that is
    // not a tab or 30 (a format code, field or object mark) or the end. Runs of ASCII are
    // copied in one piece.
    void Utf8Text(std::u16string& text) {
        while (!AtEnd()) {
            size_t end = pos_;
            while (end < s_.size() && uint8_t(s_[end]) - 32u < 0x60u) end++;
            if (end > pos_) {
                const size_t at = text.size();
                text.resize(at + (end - pos_));
                char16_t* d = text.data() + at;
                for (size_t i = pos_; i < end; i++) *d++ = char16_t(uint8_t(s_[i]));
                pos_ = end;
                if (AtEnd()) return;
            }
            const int b = Peek();
            if (b < 32 && b != 9 && b != 30) return;
            text += Utf8();
        }
    }
    // One character of the run stream.
    char16_t Utf8() {
        int lead = 0;
        Byte(lead);
        if (lead < 0x80) return char16_t(lead);
        if (lead >= 0xF0) {
            Skip(lead <= 0xF7 ? 3 : lead <= 0xFB ? 4 : 5);
            return u' ';
        }
        int extra = lead < 0xE0 ? 1 : 2;
        uint32_t code = uint32_t(lead) & (extra == 1 ? 0x1F : 0x0F);
        for (int i = 0; i < extra; i++) {
            int c;
            if (!Byte(c)) break; // truncated: the unit as far as it came
            code = code << 6 | (uint32_t(c) & 0x3F);
        }
        return char16_t(code);
    }

private:
    // Two bytes known to be there.
    uint32_t Get16() {
        uint32_t v = uint32_t(uint8_t(s_[pos_])) | uint32_t(uint8_t(s_[pos_ + 1])) << 8;
        pos_ += 2;
        return v;
    }
    bool Fail() {
        pos_ = s_.size();
        return false;
    }
    std::string_view s_;
    size_t pos_ = 0;
};

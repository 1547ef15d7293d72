// QTF objects: "@@" type:width&height/ydelta followed by the payload in its 7-bit encoding.
//
// Every byte of the encoding is 0x80 or above, so the payload stands directly in the text and
// ends at the first byte below 0x80. A group of up to seven payload bytes is a lead byte holding
// their top bits (bit i for the i-th byte) followed by the bytes with their top bit set.
// Control bytes may stand anywhere between encoded bytes and are skipped. The payload is decoded
// in one pass into one buffer.
#include "richtext/qtf/QtfParser.h"

namespace {

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const uint8_t* SkipControls(const uint8_t* p) {
    while (*p >= 1 && *p < 32) p++;
    return p;
}

} // namespace

void RichQtfParser::Object() {
    const char* at = term_ - 2;
    StorePendingTableBeforeContent();
    Flush();
    if (*term_ == '#') {
        // An in-process object reference: nothing in this process to refer to.
        term_++;
        ReadNumber();
        if (*term_) term_++;
        para_.AddObject(RichObject(), format_.run_format);
        return;
    }
    const char* name_start = term_;
    while (IsNameChar(*term_)) term_++;
    std::string name(name_start, size_t(term_ - name_start));
    if (*term_ == ':') term_++;
    const int width = ReadStrictNumber();
    bool keep_ratio = false;
    if (*term_ == '&') {
        keep_ratio = true;
        term_++;
    } else if (*term_ == '*') {
        term_++;
    }
    const int height = ReadStrictNumber();
    int ydelta = 0;
    if (*term_ == '/') {
        term_++;
        ydelta = ReadNumber();
    }

    const uint8_t* p = reinterpret_cast<const uint8_t*>(term_);
    // The payload takes fewer bytes than the encoding's high bytes: sized once, written in place.
    size_t high = 0;
    for (const uint8_t* q = p; *q >= 0x80 || (*q >= 1 && *q < 32); q++) high += *q >= 0x80;
    std::string payload(high, '\0');
    char* out = payload.data();
    for (;;) {
        p = SkipControls(p);
        unsigned lead = *p;
        if (lead < 0x80) break; // the end of the text or of the payload; not consumed
        // The usual group: the lead and seven bytes with no control byte among them (the
        // checks stop at the first byte below 128, the terminating zero at the latest).
        if (p[1] >= 0x80 && p[2] >= 0x80 && p[3] >= 0x80 && p[4] >= 0x80 && p[5] >= 0x80 &&
            p[6] >= 0x80 && p[7] >= 0x80) {
            for (int i = 1; i <= 7; i++, lead >>= 1) *out++ = char((lead & 1) << 7 | (p[i] & 0x7F));
            p += 8;
            continue;
        }
        p++;
        for (int i = 0; i < 7; i++) {
            p = SkipControls(p);
            const uint8_t d = *p;
            if (d < 0x80) break;
            p++;
            *out++ = char((lead & 1) << 7 | (d & 0x7F));
            lead >>= 1;
        }
    }
    term_ = reinterpret_cast<const char*>(p);
    payload.resize(size_t(out - payload.data()));

    RichObject object;
    const bool registered = object.SetPayload(name, payload, width, height);
    if (diagnostics) NoteObject(at, object, name, registered);
    object.keep_ratio = keep_ratio;
    object.ydelta = ydelta;
    para_.AddObject(object, format_.run_format);
}

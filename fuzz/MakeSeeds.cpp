// Writes the generated seeds of the fuzz targets into fuzz/corpus/<target>/ (the folder given
// as the only argument): the compiled-in topics and hand-written QTF texts that reach every
// construct of the reader, their paragraphs in packed form, topic blocks, image payloads and
// recorded drawings. PNG and BMP seeds are files of tests/data, copied by hand.
//
//     fuzz_make_seeds fuzz/corpus

#include "richtext/model/RichObjectTypes.h"
#include "richtext/qtf/Qtf.h"
#include "tools/PayloadEncoding.h"
#include "topics/TopicStore.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Set by main before the first Write; each seed lands at root/target/name.
fs::path root;

// Makes the target's folder when needed and replaces a file of the same name. Binary mode matters:
// text mode on Windows would turn each newline byte in a payload into two bytes.
void Write(const std::string& target, const std::string& name, std::string_view bytes) {
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary).write(bytes.data(), bytes.size());
}

// Red rises by 32 per column and green by 32 per row, so pixels differ up to 8 a side (7 * 32 =
// 224); a ninth column would wrap to 0. With alpha, the top left pixel is fully transparent and an
// 8 x 6 image reaches (7 + 5) * 20 = 240, still within a byte.
Image Gradient(int cx, int cy, bool alpha) {
    std::vector<RGBA> pixels;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            pixels.push_back({uint8_t(x * 32), uint8_t(y * 32), uint8_t(x ^ y),
                              uint8_t(alpha ? (x + y) * 20 : 255)});
    return Image({cx, cy}, pixels, {1, 0}, alpha ? Size{120, 90} : Size{});
}

std::string DrawingPayload(const Drawing& drawing, Size size) {
    return RichObjectTypeDrawingCls().EncodePayload(RichDrawingRecord{drawing, size});
}

Drawing SampleDrawing() {
    DrawingDraw inner(100, 100);
    inner.DrawEllipse(10, 10, 80, 80, Color(0, 0, 255));
    DrawingDraw w(400, 300);
    w.DrawRect(0, 0, 400, 300, Color(255, 255, 192));
    w.DrawEllipse(20, 20, 100, 60, Color(255, 0, 0));
    w.Clipoff(50, 50, 300, 200);
    w.DrawText(0, 0, u"Text", Font(Font::SANSSERIF, 40), Color(0, 0, 0));
    int dx[] = {20, 20, 20};
    w.DrawText(0, 50, u"abc", Font(Font::SERIF, 30).Bold(), Color(0, 128, 0), dx);
    w.Offset(10, 10);
    w.DrawImage(0, 0, Gradient(4, 4, false), Color(128, 0, 0));
    w.DrawImage(10, 10, 40, 20, Gradient(3, 2, true));
    w.End();
    w.End();
    w.DrawDrawing(200, 150, 100, 100, inner.GetResult());
    w.DrawRect(0, 0, 10, 10, Color::Invert());
    // A glyph run of the sans-serif face, with its text (the last glyph is beyond the face).
    static const FontFileId file{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                 0, "Liberation Sans", false};
    static const uint32_t glyphs[] = {36, 68, 0x7FFF};
    static const int xs[] = {0, 15, 29}, ys[] = {0, -2, 1}, clusters[] = {0, 1, 1};
    GlyphRun run;
    run.file = &file;
    run.height = 24;
    run.glyphs = glyphs;
    run.xs = xs;
    run.ys = ys;
    run.count = 3;
    run.text = u"Ab";
    run.text_length = 2;
    run.clusters = clusters;
    run.font = Font(Font::SANSSERIF, 24).Strikeout();
    run.advance = 40;
    w.DrawGlyphs(20, 250, run, Color(40, 50, 60));
    return w.GetResult();
}

// Put ahead of all the hand-written texts but one. They refer back to these styles by number, as
// in s1 and s2, or by name, as in "body", so a change here must keep both.
const char* const kStyles = "[ $$0,0#00000000000000000000000000000000:Default]"
                            "[{_}%EN-US [*+150 $$1,2#CBCEF44A5C5DE06BC2D26276433A222F:title]"
                            "[l200;a40; $$2,0#A4892C5EA82AA2449AE1FEFED51ABF24:body]";

// Hand-written texts, each reaching a group of the reader's constructs.
std::vector<std::pair<std::string, std::string>> QtfTexts() {
    // Payloads are binary, so they go through the seven-bit encoding before they are placed inside
    // QTF text.
    std::string image = EncodeSevenBit(EncodeImagePayload(Gradient(8, 6, true)), 60);
    std::string png = EncodeSevenBit(EncodePNG(Gradient(5, 5, false)), 60);
    std::string drawing = EncodeSevenBit(DrawingPayload(SampleDrawing(), {400, 300}));
    std::string s = kStyles;
    // The first entry must stay one that compresses to well over 100 bytes, because main cuts it
    // there to make a truncated block. The error_uuid text stands without kStyles and gives an id
    // of 31 hex digits, one short of the 32 used there.
    return {
        {"formats.qtf",
         s + "[s1; Title&][s2;*/_-`,cd+200@3$(10.20.30) All run codes]&[\"body\"; by name&]"
             "[l100;r200;i-50;b10;a20;t100;~200~>300~=.400~-_500 tabs -|x-|y&]"
             "[N1aAiI!n(;m); numbered&][N1aAiI; second&][O1 bullet&][O9 text bullet&]"
             "[o old bullet&][pd;PQkK spacing&][ph half&][:label: labelled&]"
             "[^topic://vellumora/app/main$en-us^ link&][Ientry; indexed&]"
             "[!Liberation Mono! face&][.6 face six&][GRACS0123456789 digits&]"
             "[<>=# aligned&][@(1.2.3)$n colours&][%DE-CH language&][s1;' quoted' x&]"
             "plain_text with `*escapes\\[ and @$20AC;@$1F;& {:field:param:}after^^page&]"},
        {"tables.qtf",
         s + "{{1:2:1<10>20B5A5f4F(255.0.0)g2G2h1K;k^a10/20H100@YR6 cell 1::! cell 2|| cell "
             "3::-1+1 spanned::v cell{{1:1 inner:: inner 2}}&after::= x::l5t6r7b8/9 y}}&end&"
             "{{1 one|| per|| row}}&{{}}&"},
        {"oldtables.qtf", s + "++ a|| b|| c-- d::2 e:: f|| g-- h++&++ x++&{{1:1 cell ++ in|| "
                              "old-- row++ tail}}&"},
        {"objects.qtf", s + "[= @@image:600&450" + image + "&][ @@PNG:300*300/20" + png +
                            " after&][ @@Drawing:800&600" + drawing +
                            "&][ @@unknown:100&100\x85\x81&][ @@#12 x@@:50&50&]"},
        {"charsets.qtf", s + "[{windows-1250} \xe8\xe9&][{koi8-r} \xc1\xc2&][{A} \xe0&]"
                             "[{_} \xe2\x82\xac \xc3\xa9&][{mjk} \xa5&]\x01raw\ntext\x01&"},
        {"error_bracket.qtf", s + "abc]]] more"},
        {"error_utf8.qtf", s + "[{_} \xC3\xA9\xF0 x&]"},
        {"error_uuid.qtf", "[ $$1#0123456789ABCDEF0123456789ABCDE:short]"},
        {"error_cell.qtf", s + "{{1:1 a::Z b}}"},
        {"error_end.qtf", s + "[*"},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_make_seeds CORPUS_FOLDER\n";
        return 2;
    }
    root = argv[1];

    std::vector<std::pair<std::string, std::string>> texts = QtfTexts();
    for (const TopicListing& topic : ListTopics()) {
        std::string name = topic.topic.substr(0, topic.topic.find('$'));
        std::string block(reinterpret_cast<const char*>(topic.entry.data),
                          size_t(topic.entry.length));
        Write("topic_inflate", name + ".z", block);
        texts.push_back(
            {"topic_" + name + ".qtf", InflateTopicBlock(topic.entry.data, topic.entry.length)});
    }
    Write("topic_inflate", "truncated.z", ZlibCompress(texts[0].second).substr(0, 100));

    int packed = 0;
    for (const auto& [name, text] : texts) {
        for (const char* target : {"qtf_layout", "qtf_paint", "qtf_print", "qtf_text"})
            Write(target, name, text);
        // Packed paragraphs of the text, each after its style's own packed form.
        RichText doc = ReadQtfDocument(text);
        for (int i = 0; i < doc.GetPartCount() && packed < 40; ++i) {
            if (!doc.IsPara(i) || doc.GetStoredPara(i).content().size() < 3) continue;
            const RichTxt::Para& para = doc.GetStoredPara(i);
            RichParagraph style;
            style.format = doc.GetStyle(para.style_id).format;
            std::vector<RichObject> objects;
            std::string style_bytes = style.Pack(RichParaFormat(), objects);
            if (style_bytes.size() > 255) continue;
            Write("unpack", "para" + std::to_string(packed++),
                  char(style_bytes.size()) + style_bytes + std::string(para.content()));
        }
    }

    Write("image_payload", "opaque", EncodeImagePayload(Gradient(8, 8, false)));
    Write("image_payload", "alpha", EncodeImagePayload(Gradient(5, 3, true)));
    Write("image_payload", "pixel", EncodeImagePayload(Gradient(1, 1, false)));
    Write("drawing", "sample", DrawingPayload(SampleDrawing(), {400, 300}));
    DrawingDraw small(10, 10);
    small.DrawRect(1, 1, 8, 8, Color(1, 2, 3));
    Write("drawing", "small", DrawingPayload(small.GetResult(), {10, 10}));
    return 0;
}

#include "toolkit/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace {

const QString kUnicodeFormat = QStringLiteral("text/plain");

QString EightBitFormat() {
    return QStringLiteral("text/plain;charset=") + QString::fromStdString(GetSystemCharset());
}

// Converts with iconv, replacing what does not convert by `replacement` (in the target
// encoding) and skipping one input unit of `unit` bytes.
std::string Convert(const char* to, const char* from, const char* data, size_t size, size_t unit,
                    std::string_view replacement) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // A character set name iconv does not know gives an empty result, not an error.
    if (cd == iconv_t(-1)) return out;
    char* in = const_cast<char*>(data);
    size_t in_left = size;
    char buffer[1024];
    while (in_left > 0) {
        char* o = buffer;
        size_t o_left = sizeof buffer;
        // iconv moves `in` and `in_left` past what it converted. E2BIG only means `buffer` is
        // full, so the loop goes round again with an empty one.
        size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buffer, size_t(o - buffer));
        if (r == size_t(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: an unconvertible or truncated unit.
            out.append(replacement);
            // A truncated last unit can be shorter than `unit`: with one byte left and `unit` 2
            // this skips 1, where subtracting 2 would wrap the unsigned `in_left`.
            size_t skip = std::min(unit, in_left);
            in += skip;
            in_left -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // A stateful encoding may need closing bytes to return to its initial state; this last call
    // writes them.
    char* o = buffer;
    size_t o_left = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &o_left);
    out.append(buffer, size_t(o - buffer));
    iconv_close(cd);
    return out;
}

// The primary selection's text where the desktop has no primary selection.
std::u16string& KeptSelection() {
    static std::u16string text;
    return text;
}

QMimeData* CopyOfCurrent() {
    QMimeData* copy = new QMimeData;
    if (const QMimeData* now = QGuiApplication::clipboard()->mimeData())
        for (const QString& format : now->formats()) copy->setData(format, now->data(format));
    return copy;
}

} // namespace

std::string GetSystemCharset() {
    const char* name = nl_langinfo(CODESET);
    return name && *name ? name : "ANSI_X3.4-1968";
}

std::string ToSystemCharset(std::u16string_view text) {
    std::string charset = GetSystemCharset();
    return Convert(charset.c_str(), "UTF-16LE", reinterpret_cast<const char*>(text.data()),
                   text.size() * 2, 2, "?");
}

std::u16string FromSystemCharset(std::string_view bytes) {
    std::string charset = GetSystemCharset();
    std::string utf16 = Convert("UTF-16LE", charset.c_str(), bytes.data(), bytes.size(), 1,
                                std::string_view("\xFD\xFF", 2));
    std::u16string out(utf16.size() / 2, u'\0');
    // Joins the bytes low first, whatever the host's byte order: 41 00 gives 0x0041.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(uint8_t(utf16[2 * i]) | uint8_t(utf16[2 * i + 1]) << 8);
    return out;
}

void ClearClipboard() {
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
}

void AppendClipboardText(std::string_view bytes) {
    QMimeData* data = CopyOfCurrent();
    data->setData(EightBitFormat(), QByteArray(bytes.data(), qsizetype(bytes.size())));
    // The clipboard takes ownership of `data` and drops the object it was copied from.
    QGuiApplication::clipboard()->setMimeData(data);
}

void AppendClipboardUnicodeText(std::u16string_view text) {
    QMimeData* data = CopyOfCurrent();
    data->setText(QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

std::string ReadClipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    QString format = EightBitFormat();
    if (data->hasFormat(format)) return data->data(format).toStdString();
    if (!data->hasText()) return {};
    return ToSystemCharset(data->text().toStdU16String());
}

std::u16string ReadClipboardUnicodeText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    if (data->hasFormat(kUnicodeFormat)) return data->text().toStdU16String();
    QString format = EightBitFormat();
    if (data->hasFormat(format)) return FromSystemCharset(data->data(format).toStdString());
    return {};
}

bool HasSystemSelection() {
    return QGuiApplication::clipboard()->supportsSelection();
}

void SetSelectionText(std::u16string_view text) {
    if (!HasSystemSelection()) {
        KeptSelection() = text;
        return;
    }
    QMimeData* data = new QMimeData;
    data->setText(QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Selection);
}

std::u16string ReadSelectionText() {
    if (!HasSystemSelection()) return KeptSelection();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    if (!data || !data->hasText()) return {};
    return data->text().toStdU16String();
}

#include "toolkit/Translate.h"

#include <QString>

#include <set>

namespace {

std::set<std::string>& Table() {
    // Built on first use, so Register works from static initialisers in whatever order they run.
    static std::set<std::string> table;
    return table;
}

std::string Quote(const std::string& text) {
    std::string q = "\"";
    // Unsigned, so bytes from 128 up are not negative and do not pass the c < 32 test.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            q += "\\\"";
            break;
        case '\\':
            q += "\\\\";
            break;
        case '\n':
            q += "\\n";
            break;
        case '\t':
            q += "\\t";
            break;
        case '\r':
            q += "\\r";
            break;
        default:
            if (c < 32) {
                char buf[8];
                // Always three octal digits, so a digit that follows stays separate: byte 1 and
                // then "2" gives \0012.
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                q += buf;
            } else {
                q += char(c);
            }
        }
    }
    return q + "\"";
}

} // namespace

bool toolkit_tr::Register(const char* text) {
    Table().insert(text);
    return true;
}

std::string Translate(std::string_view text) {
    return std::string(text);
}

std::vector<std::string> GetTranslationTable() {
    return std::vector<std::string>(Table().begin(), Table().end());
}

void ExportTranslations(FILE* out) {
    std::vector<std::string> table = GetTranslationTable();
    std::fprintf(out, "# Interface texts (en-us): %zu\n", table.size());
    for (const std::string& text : table) std::fprintf(out, "%s\n", Quote(text).c_str());
}

std::string Format(std::string_view text, std::initializer_list<std::string_view> args) {
    std::vector<QString> values;
    for (std::string_view a : args)
        values.push_back(QString::fromUtf8(a.data(), qsizetype(a.size())));
    const QString format = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'%' && i + 1 < format.size() && format[i + 1] >= u'1' && format[i + 1] <= u'9') {
            const size_t n = size_t(format[i + 1].unicode() - u'1');
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out.toStdString();
}

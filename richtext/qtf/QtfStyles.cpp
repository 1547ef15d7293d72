// QTF styles: "$$" definitions, "s" applying a style, the style numbers and names of one text,
// and the chain of next styles fixed at the end.
//
// Styles are written into the style table directly rather than through RichText::SetStyle:
// SetStyle also walks every stored paragraph to drop layout caches, which paragraphs that are
// being read do not have yet, and doing that walk once per definition would make a text that
// interleaves definitions and paragraphs quadratic.
#include "richtext/qtf/QtfParser.h"

void RichQtfParser::StyleNumbers::Reserve(size_t definitions) {
    dense_limit_ = definitions;
    dense_.reserve(definitions);
}

void RichQtfParser::StyleNumbers::Set(int n, const StyleNumber& entry) {
    if (n >= 0 && size_t(n) < dense_limit_) {
        if (size_t(n) >= dense_.size()) dense_.resize(size_t(n) + 1);
        dense_[size_t(n)] = entry;
    } else {
        sparse_[n] = entry;
    }
}

const RichQtfParser::StyleNumber* RichQtfParser::StyleNumbers::Find(int n) const {
    if (n >= 0 && size_t(n) < dense_.size())
        return dense_[size_t(n)].place >= 0 ? &dense_[size_t(n)] : nullptr;
    auto it = sparse_.find(n);
    return it == sparse_.end() ? nullptr : &it->second;
}

int RichQtfParser::StyleNumbers::Last() const {
    return sparse_.empty() ? int(dense_.size()) - 1 : sparse_.rbegin()->first;
}

StyleId RichQtfParser::StyleByNumber(int n) const {
    const StyleNumber* entry = style_numbers_.Find(n);
    return entry ? entry->id : StyleId{};
}

void RichQtfParser::ApplyStyle() {
    StyleId id;
    const char quote = *term_;
    const char* at = term_ - 1;
    if (quote == '"' || quote == '\'') {
        term_++;
        const std::string name = ReadTextUpTo(quote);
        id = StyleByName(name);
        if (diagnostics && name_places_.Find(target.styles, name) < 0)
            Note(at, QtfSeverity::Error,
                 "no style is named \"" + name + "\": the default style is used");
    } else {
        const int n = ReadStrictNumber();
        id = StyleByNumber(n);
        if (diagnostics && n != 0 && !style_numbers_.Find(n)) // 0: the default style
            Note(at, QtfSeverity::Error,
                 "no style " + std::to_string(n) +
                     " is defined before this: the default style is used");
    }
    const uint32_t language = format_.run_format.language;
    const bool page_break = format_.page_break_before;
    format_ = target.GetStyle(id).format;
    format_.run_format.language = language;
    format_.page_break_before = page_break;
    format_.style_id = id;
}

void RichQtfParser::StyleNames::Add(const RichStyles& styles, int place) {
    const std::string& name = styles[place].name;
    const size_t hash = std::hash<std::string>{}(name);
    auto is_name = [&](int p) { return p != place && styles[p].name == name; };
    const int first = first_.Find(hash, is_name);
    if (first < 0) {
        first_.Insert(hash, place);
        return;
    }
    std::set<int>& places = shared_[name];
    if (places.empty()) places.insert(first);
    places.insert(place);
    first_.Replace(hash, is_name, *places.begin());
}

void RichQtfParser::StyleNames::Remove(const RichStyles& styles, int place) {
    const std::string& name = styles[place].name;
    const size_t hash = std::hash<std::string>{}(name);
    auto is_name = [&](int p) { return styles[p].name == name; };
    auto shared = shared_.find(name);
    if (shared == shared_.end()) {
        first_.Erase(hash, [&](int p) { return p == place; });
        return;
    }
    std::set<int>& places = shared->second;
    places.erase(place);
    first_.Replace(hash, is_name, *places.begin());
    if (places.size() == 1) shared_.erase(shared);
}

int RichQtfParser::StyleNames::Find(const RichStyles& styles, const std::string& name) const {
    return first_.Find(std::hash<std::string>{}(name),
                       [&](int p) { return styles[p].name == name; });
}

StyleId RichQtfParser::StyleByName(const std::string& name) const {
    const int place = name_places_.Find(target.styles, name);
    return place < 0 ? StyleId{} : target.styles.GetId(place);
}

int RichQtfParser::DefineStyle(const StyleId& id, const RichStyle& style) {
    int place = target.styles.IndexOf(id);
    if (place >= 0) {
        name_places_.Remove(target.styles, place);
    } else {
        place = target.styles.GetCount();
        target.styles.GetAdd(id);
    }
    RichStyle& stored = target.styles[place];
    stored = style;
    stored.format.style_id = id;
    stored.format.run_format.language = 0;
    stored.format.page_break_before = false;
    name_places_.Add(target.styles, place);
    target.Invalidate();
    return place;
}

void RichQtfParser::StyleDefinition() {
    Flush();
    const int n = ReadNumber();
    RichStyle style;
    style.format = format_;
    int next = n;
    if (*term_ == ',') {
        term_++;
        next = ReadNumber();
    }
    StyleId id;
    if (*term_ == '#') {
        term_++;
        const char* start = term_;
        while (IsHex(*term_)) term_++;
        if (term_ - start != 32 || !id.FromHex(std::string_view(start, 32)))
            Error("Invalid UUID !");
    } else if (n != 0) {
        id = StyleId::Random();
    }
    if (*term_ == ':') {
        term_++;
        style.name = ReadTextUpTo(']');
    }
    CaptureParaFormat();          // the definition changes format_
    if (!format_stack_.empty()) { // a definition always closes the block it stands in
        format_ = std::move(format_stack_.back().first);
        charset_ = format_stack_.back().second;
        format_stack_.pop_back();
        if (diagnostics && !open_blocks_.empty()) open_blocks_.pop_back();
    }
    if (n < 0) return; // read, but a negative number defines nothing
    style_numbers_.Set(n, {id, next, DefineStyle(id, style)});
    if (id.IsNull()) {
        const uint32_t language = format_.run_format.language;
        const bool page_break = format_.page_break_before;
        format_ = style.format;
        format_.run_format.language = language;
        format_.page_break_before = page_break;
        format_.style_id = StyleId{};
    }
}

// Links every style to its next style. Numbers never defined stand for the null id with next
// style 0, as unfilled slots of a vector indexed by number would.
void RichQtfParser::FixStyleChain() {
    if (style_numbers_.IsEmpty()) return;
    const int64_t size = int64_t(style_numbers_.Last()) + 1;
    auto link = [&](const StyleId& id, int place, int k) {
        if (k < 0 || k >= size) return;
        const StyleId next = StyleByNumber(k);
        if (place < 0) place = target.styles.IndexOf(id);
        if (place >= 0) { // only the link changes
            target.styles[place].next = next;
            target.Invalidate();
            return;
        }
        RichStyle style = target.GetStyle(id);
        style.next = next;
        DefineStyle(id, style);
    };
    int64_t expected = 0;
    style_numbers_.ForEach([&](int number, const StyleNumber& entry) {
        if (number > expected) link(StyleId{}, -1, 0);
        link(entry.id, entry.place, entry.next);
        expected = int64_t(number) + 1;
    });
}

// qtf check (see Check.h).
#include "app/qtf/Check.h"

#include "app/qtf/Output.h"
#include "app/qtf/View.h"
#include "richtext/model/RichWalk.h"
#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace {

struct Problem {
    size_t offset;
    QtfSeverity severity;
    std::string message;
    std::optional<size_t> related;
};

// The labels of a document's paragraphs, with how many paragraphs bear each.
std::map<std::string, int> DocumentLabels(const RichText& text) {
    std::map<std::string, int> labels;
    ForEachParagraph(text, [&](const RichParaPlace& place) {
        const RichParagraph p = place.Get(text.styles);
        if (!p.format.label.empty()) ++labels[p.format.label];
    });
    return labels;
}

// "scheme:" at the start: a letter, then letters, digits, "+", "-" or ".".
bool HasScheme(const std::string& link) {
    if (link.empty() || !std::isalpha(static_cast<unsigned char>(link[0]))) return false;
    for (char c : link) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

std::string TopicName(const std::string& file) {
    return std::filesystem::path(file).stem().string();
}

class Checker {
public:
    explicit Checker(const std::vector<CheckFile>& files) : files_(files) {
        for (const TopicListing& t : ListTopics())
            compiled_.insert("topic://" + t.package + "/" + t.group + "/" + t.topic);
    }

    CheckResult Run() {
        std::vector<RichText> documents;
        std::vector<QtfDiagnostics> found(files_.size());
        std::vector<std::optional<QtfError>> errors(files_.size());
        for (size_t i = 0; i < files_.size(); ++i) {
            documents.push_back(ReadQtfDocument(files_[i].text, errors[i], &found[i]));
            labels_[TopicName(files_[i].name)] = DocumentLabels(documents.back());
            file_labels_.push_back(DocumentLabels(documents.back()));
        }
        CheckResult result;
        for (size_t i = 0; i < files_.size(); ++i) {
            std::vector<Problem> problems;
            for (QtfDiagnostic& d : found[i].problems)
                problems.push_back({d.offset, d.severity, d.message, d.related});
            if (errors[i])
                problems.push_back({errors[i]->offset, QtfSeverity::Error,
                                    errors[i]->message + " (reading stopped here)", std::nullopt});
            CheckLabels(found[i].labels, file_labels_[i], problems);
            for (const QtfMark& link : found[i].links) CheckLink(link, file_labels_[i], problems);
            std::stable_sort(
                problems.begin(), problems.end(),
                [](const Problem& a, const Problem& b) { return a.offset < b.offset; });
            for (const Problem& p : problems) {
                const TextPlace at = PlaceOfOffset(files_[i].text, p.offset);
                std::string line = files_[i].name + ":" + std::to_string(at.line) + ":" +
                                   std::to_string(at.column) + ": " +
                                   (p.severity == QtfSeverity::Error ? "error" : "warning") + ": " +
                                   p.message;
                if (p.related) {
                    const TextPlace other = PlaceOfOffset(files_[i].text, *p.related);
                    line += " " + std::to_string(other.line) + ":" + std::to_string(other.column);
                }
                result.lines.push_back(line);
                ++(p.severity == QtfSeverity::Error ? result.errors : result.warnings);
            }
        }
        return result;
    }

private:
    // A label on several paragraphs: noted at each of its codes after the first, or, when one
    // code labels them all (its block goes on past "&"), at that code. A label on none: a
    // paragraph takes the format of the last block read in it, which may not hold the label.
    static void CheckLabels(const std::vector<QtfMark>& marks,
                            const std::map<std::string, int>& labels,
                            std::vector<Problem>& problems) {
        std::map<std::string, std::vector<size_t>> places;
        for (const QtfMark& m : marks) places[m.text].push_back(m.offset);
        for (const auto& [label, at] : places)
            if (!labels.count(label))
                problems.push_back({at[0], QtfSeverity::Error,
                                    "the label \"" + label +
                                        "\" is on no paragraph: a later block of its paragraph "
                                        "gives the paragraph a format without it",
                                    std::nullopt});
        for (const auto& [label, count] : labels) {
            if (count < 2) continue;
            const auto it = places.find(label);
            if (it == places.end()) continue; // from a style: no code of its own here
            const std::vector<size_t>& at = it->second;
            if (at.size() == 1) {
                problems.push_back({at[0], QtfSeverity::Error,
                                    "the label \"" + label + "\" is on " + std::to_string(count) +
                                        " paragraphs: its block goes on past the paragraph's end",
                                    std::nullopt});
                continue;
            }
            for (size_t k = 1; k < at.size(); ++k)
                problems.push_back(
                    {at[k], QtfSeverity::Error,
                     "the label \"" + label + "\" is defined twice: links go to the first, at",
                     at[0]});
        }
    }

    // The labels of a topic: a FILE's, or a compiled-in topic's, read once.
    const std::map<std::string, int>* LabelsOf(const TopicAddress& address,
                                               const std::string& link) {
        if (address.package.empty() && address.group.empty()) {
            const auto it = labels_.find(address.topic);
            if (it != labels_.end()) return &it->second;
        }
        TopicAddress bare = address;
        bare.label.clear();
        const std::string canonical = TopicAddressText(bare);
        if (!compiled_.count(canonical)) return nullptr;
        auto it = compiled_labels_.find(canonical);
        if (it == compiled_labels_.end())
            it = compiled_labels_
                     .emplace(canonical, DocumentLabels(ReadQtfDocument(FindTopicPage(link).text)))
                     .first;
        return &it->second;
    }

    void CheckLink(const QtfMark& link, const std::map<std::string, int>& own,
                   std::vector<Problem>& problems) {
        const std::string& target = link.text;
        if (target[0] == '#') {
            if (!own.count(target.substr(1)))
                problems.push_back({link.offset, QtfSeverity::Error,
                                    "link to the label \"" + target.substr(1) +
                                        "\", which this file does not define",
                                    std::nullopt});
            return;
        }
        const bool topic = target.rfind("topic://", 0) == 0;
        if (!topic && HasScheme(target)) return; // a web or mail link: not ours to follow
        const TopicAddress address = ParseTopicAddress(target);
        const std::map<std::string, int>* labels = LabelsOf(address, target);
        if (!labels) {
            if (topic)
                problems.push_back({link.offset, QtfSeverity::Error,
                                    "link to \"" + target +
                                        "\": neither the files nor the compiled-in topics hold "
                                        "that topic",
                                    std::nullopt});
            else
                problems.push_back(
                    {link.offset, QtfSeverity::Warning,
                     "link to \"" + target + "\" has no scheme (such as https:) and names no topic",
                     std::nullopt});
            return;
        }
        if (!address.label.empty() && !labels->count(address.label))
            problems.push_back(
                {link.offset, QtfSeverity::Error,
                 "link to \"" + target + "\": that topic has no label \"" + address.label + "\"",
                 std::nullopt});
    }

    const std::vector<CheckFile>& files_;
    std::set<std::string> compiled_;
    std::map<std::string, std::map<std::string, int>> labels_; // the FILEs' by topic name
    std::vector<std::map<std::string, int>> file_labels_;
    std::map<std::string, std::map<std::string, int>> compiled_labels_;
};

} // namespace

CheckResult CheckFiles(const std::vector<CheckFile>& files) {
    return Checker(files).Run();
}

int CheckCommand(const std::vector<std::string>& names, bool strict, const InputReader& read) {
    std::vector<CheckFile> files;
    if (names.empty()) {
        for (const TopicListing& t : ListTopics()) {
            const std::string link = "topic://" + t.package + "/" + t.group + "/" + t.topic;
            files.push_back({link, FindTopicPage(link).text});
        }
    }
    for (const std::string& name : names) {
        CheckFile file{name, {}};
        if (auto error = read(name, file.text)) {
            std::fprintf(stderr, "qtf: %s\n", error->c_str());
            return 1;
        }
        files.push_back(std::move(file));
    }
    const CheckResult result = CheckFiles(files);
    std::string out;
    for (const std::string& line : result.lines) out += line + "\n";
    if (auto error = WriteOutput(std::nullopt, out)) {
        std::fprintf(stderr, "qtf: %s\n", error->c_str());
        return 1;
    }
    if (result.errors) return 1;
    return result.warnings && strict ? 2 : 0;
}

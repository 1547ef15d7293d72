// Until the viewer stands, the program lists the topics of its compiled-in document.
#include "topics/TopicStore.h"

#include <cstdio>

int main() {
    for (const TopicListing& t : ListTopics()) {
        TopicPage page = FindTopicPage("topic://" + t.package + "/" + t.group + "/" + t.topic);
        std::printf("%-40s %-62s %6d bytes stored, %7zu bytes of QTF\n", page.link.c_str(),
                    t.entry.title.c_str(), t.entry.length, page.text.size());
    }
    return 0;
}

// The topic store: the process-wide table of compiled-in topics and the "topic://" links that
// name them.
//
// Topics are registered by static initialisation (AddTopic) and looked up by link
// (FindTopicPage), which inflates the topic's zlib block afresh on every call. The store never
// copies or frees the registered blocks: they are static data.
#pragma once

#include <string>
#include <vector>

struct TopicEntry {
    std::string title;
    const unsigned char* data = nullptr; // not owned
    int length = 0;
};

struct TopicAddress {
    std::string package;
    std::string group;
    std::string topic;
    std::string label;
    friend bool operator==(const TopicAddress&, const TopicAddress&) = default;
};

struct TopicPage {
    std::string title; // empty when the link names no topic
    std::string text;  // inflated QTF text; empty when the link names no topic
    std::string link;  // canonical link of the address looked up, always filled
    std::string label; // label part of the link, always filled (empty when none)
};

// Registers a topic under the package and group derived from group_file
// ("<vellumora/app.tpp/all.i>" gives package "vellumora", group "app"). Registering the same
// triple again overwrites the earlier entry. `data` must outlive the process's lookups.
void AddTopic(const char* group_file, const char* topic_name, const char* title,
              const unsigned char* data, int length);

TopicAddress ParseTopicAddress(const std::string& link);
std::string TopicAddressText(const TopicAddress& address);
TopicPage FindTopicPage(const std::string& link);

// Inflates a zlib stream of text up to its first zero byte, where the text ends; on a broken or
// truncated stream, the text inflated before the fault.
std::string InflateTopicBlock(const unsigned char* data, int length);

// Read access to the registry, in registration order (for listings).
struct TopicListing {
    std::string package, group, topic;
    TopicEntry entry;
};
std::vector<TopicListing> ListTopics();

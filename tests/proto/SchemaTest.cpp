/*
 * Compares the linked protobuf schemas with fixed expectations, reading them through descriptors
 * from the generated pool without building a message. fileNamed looks a schema up, countsOf totals
 * what it declares, and the tests check those totals, the options of the common file, the names
 * two services share and which methods stream. Including the generated headers is not enough by
 * itself: the schemas must be linked in, or the lookup throws.
 */
#include "proto/commerce_proxy.pb.h"
#include "proto/e_chat.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;

// The order of the members matters, as the table of expected counts fills them by position.
struct Counts {
    int messages = 0;
    int fields = 0;
    int methods = 0;
    int enums = 0;

    bool operator==(const Counts&) const = default;
};

// GoogleTest uses this operator when a comparison fails, so the report names the four totals
// instead of dumping bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << c.messages << " messages, " << c.fields << " fields, " << c.methods
               << " methods, " << c.enums << " enumerations";
}

/// Map entries are the compiler's, not the schema's, so they are not counted.
void countMessage(const Descriptor& message, Counts& counts)
{
    // A map field is stored as a repeated field of a generated nested entry message. The field
    // still counts for its parent, so a message with a single map adds 1 message and 1 field, not
    // 2 and 3.
    if (message.options().map_entry())
        return;
    ++counts.messages;
    counts.fields += message.field_count();
    counts.enums += message.enum_type_count();
    for (int i = 0; i < message.nested_type_count(); ++i)
        countMessage(*message.nested_type(i), counts);
}

Counts countsOf(const FileDescriptor& file)
{
    Counts counts;
    // Only enumerations at the top of the file are taken here; countMessage adds those nested in
    // messages.
    counts.enums = file.enum_type_count();
    for (int i = 0; i < file.message_type_count(); ++i)
        countMessage(*file.message_type(i), counts);
    for (int i = 0; i < file.service_count(); ++i)
        counts.methods += file.service(i)->method_count();
    return counts;
}

const FileDescriptor& fileNamed(std::string_view name)
{
    const FileDescriptor* file =
        DescriptorPool::generated_pool()->FindFileByName(std::string(name));
    // A missing schema throws instead of returning null, so callers can use the reference
    // unchecked and GoogleTest reports the name. The generated pool keeps its descriptors until
    // the program ends.
    if (!file)
        throw std::runtime_error("schema not linked: " + std::string(name));
    return *file;
}

TEST(Schema, EveryFileHoldsItsMessagesFieldsAndMethods)
{
    const struct {
        std::string_view file;
        std::string_view package;
        Counts counts;
    } cases[] = {
        {"e_common.proto", "nexo.qz.common", {162, 761, 0, 69}},
        {"e_connect.proto", "nexo.qz.e_connect_server", {4, 13, 1, 0}},
        {"e_chat.proto", "nexo.qz.e_chat_server", {29, 94, 15, 1}},
        {"push_common.proto", "nexo.qz.common", {18, 95, 0, 11}},
        {"e_proxy.proto", "nexo.qz.e_proxy", {82, 139, 35, 3}},
        {"privilege_common.proto", "nexo.qz.common", {9, 80, 0, 14}},
        {"commerce_common.proto", "nexo.qz.common", {27, 126, 0, 6}},
        {"commerce_proxy.proto", "nexo.qz.e_commerce_proxy", {22, 55, 11, 0}},
    };
    for (const auto& [name, package, counts] : cases) {
        const FileDescriptor& file = fileNamed(name);
        EXPECT_EQ(file.package(), package) << name;
        EXPECT_EQ(file.syntax(), FileDescriptor::SYNTAX_PROTO3) << name;
        EXPECT_EQ(countsOf(file), counts) << name;
    }
}

TEST(Schema, CommonFileOptionsSpeakOnlyToOtherPlatformsGenerators)
{
    const FileDescriptor& common = fileNamed("e_common.proto");
    EXPECT_EQ(common.dependency_count(), 0);
    const google::protobuf::FileOptions& options = common.options();
    // Text and JSON output and value-name lookups need the full runtime.
    EXPECT_EQ(options.optimize_for(), google::protobuf::FileOptions::SPEED);
    EXPECT_EQ(options.java_outer_classname(), "ECommonPB");
    // Presence is checked apart from the value, because an option that was never set would also
    // read as false.
    EXPECT_TRUE(options.has_java_multiple_files());
    EXPECT_FALSE(options.java_multiple_files());
    EXPECT_FALSE(options.java_package().empty());
    EXPECT_FALSE(options.go_package().empty());
    // This must hold before service(0) is used, as the index has to be in range.
    ASSERT_EQ(common.service_count(), 1);
    EXPECT_EQ(common.service(0)->name(), "ECommonSrv");
    EXPECT_EQ(common.service(0)->method_count(), 0);
}

TEST(Schema, ChatAndProxyShareFourteenMessageNames)
{
    const FileDescriptor& chat = fileNamed("e_chat.proto");
    const FileDescriptor& proxy = fileNamed("e_proxy.proto");
    std::set<std::string> shared;
    for (int i = 0; i < chat.message_type_count(); ++i) {
        // The lookup takes the bare name and searches the top level of the proxy file, so the
        // differing packages do not matter.
        if (proxy.FindMessageTypeByName(chat.message_type(i)->name()))
            shared.insert(chat.message_type(i)->name());
    }
    const std::set<std::string> expected = {
        "CreateChatReq",          "CreateChatRsp",          "GetChatHistoryReq",
        "GetChatHistoryRsp",      "ClearChatHistoryReq",    "ClearChatHistoryRsp",
        "SentenceRecognitionReq", "SentenceRecognitionRsp", "MessageFeedBackReq",
        "MessageFeedBackRsp",     "GetMsgListReq",          "GetMsgListRsp",
        "DeleteMessagesReq",      "DeleteMessagesRsp",
    };
    // Comparing whole sets catches a name that stops being shared as well as a new one that starts
    // to be.
    EXPECT_EQ(shared, expected);
}

TEST(Schema, OnlyTheChatStreamStreams)
{
    const FileDescriptor& chat = fileNamed("e_chat.proto");
    for (const FileDescriptor* file :
         {&chat, &fileNamed("e_proxy.proto"), &fileNamed("e_connect.proto"),
          &fileNamed("commerce_proxy.proto")}) {
        for (int s = 0; s < file->service_count(); ++s) {
            for (int m = 0; m < file->service(s)->method_count(); ++m) {
                const auto* method = file->service(s)->method(m);
                // For this one method both directions must stream; for the others the same two
                // checks require that neither does.
                const bool stream =
                    method->full_name() == "nexo.qz.e_chat_server.EChat.SendMessageFullStream";
                EXPECT_EQ(method->client_streaming(), stream) << method->full_name();
                EXPECT_EQ(method->server_streaming(), stream) << method->full_name();
            }
        }
    }
}

} // namespace

/*
 * Produces a one-line text of a protobuf message with its secrets masked. `redactedText` copies
 * the message, `redact` walks the copy recursively, and the text printer runs only on the result,
 * so the caller's message is not changed. Whether a string is masked depends on its field name,
 * its full field name, the key of its map entry, or the id type beside it.
 */
#include "proto/RedactedText.h"

#include "proto/e_common.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace proto {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using namespace std::string_view_literals;

constexpr const char* kMask = "***";

/// Secret in whichever message or map they occur, so that a new message is covered by default.
constexpr std::array kSecretNames = {
    "access_token"sv,     "auth_info"sv, "code"sv,      "decry_key"sv, "email"sv, "invite_code"sv,
    "link_access_code"sv, "phone_num"sv, "secret_id"sv, "signature"sv, "token"sv,
};

/// Secret in this one place.
constexpr std::array kSecretFields = {
    "nexo.qz.common.OrderData.ParamsEntry.value"sv,
    "nexo.qz.e_proxy.GetFendoEncryptDataReq.data"sv,
    "nexo.qz.e_proxy.GetFendoEncryptDataRsp.data"sv,
};

bool isListed(const auto& list, std::string_view name)
{
    // Names must match exactly: "token" is covered by its own entry and does not cover
    // "access_token".
    return std::ranges::find(list, name) != list.end();
}

bool isValueOfSecretKey(const Message& entry, const FieldDescriptor& field)
{
    // `map_key()` is null unless the message is a map entry. For an entry with key "token" and
    // value "abc" the value is masked, and the `key != &field` test keeps the key readable.
    const FieldDescriptor* key = entry.GetDescriptor()->map_key();
    return key && key != &field && key->type() == FieldDescriptor::TYPE_STRING
           && isListed(kSecretNames, entry.GetReflection()->GetString(entry, key));
}

/// A sign-in by phone uses the number as the user id.
bool isPhoneAsUserId(const Message& message, const FieldDescriptor& field)
{
    using nexo::qz::common::UserInfo;
    // The cast gives null for other message types, so the test is confined to UserInfo. The id is
    // masked only when its type says it is a phone number.
    const auto* user = google::protobuf::DynamicCastToGenerated<UserInfo>(&message);
    return user && field.number() == UserInfo::kUserIdFieldNumber
           && user->user_id_type() == nexo::qz::common::USER_ID_TYPE_PHONE;
}

bool isSecret(const Message& message, const FieldDescriptor& field)
{
    return isListed(kSecretNames, field.name()) || isListed(kSecretFields, field.full_name())
           || isValueOfSecretKey(message, field) || isPhoneAsUserId(message, field);
}

void redact(Message& message);

void redactChildren(Message& message, const FieldDescriptor& field)
{
    const auto* reflection = message.GetReflection();
    if (!field.is_repeated()) {
        // `redact` passes only fields that are set, so asking for the mutable child does not
        // create an absent one.
        redact(*reflection->MutableMessage(&message, &field));
        return;
    }
    // Reflection presents a map as a repeated field of entry messages, so map entries pass through
    // here too.
    for (int i = 0; i < reflection->FieldSize(message, &field); ++i)
        redact(*reflection->MutableRepeatedMessage(&message, &field, i));
}

void redactString(Message& message, const FieldDescriptor& field)
{
    const auto* reflection = message.GetReflection();
    // Bytes are tested before the secret names, so a bytes field shows its size whatever it is
    // called: 16 bytes read "<16 bytes>".
    if (field.type() == FieldDescriptor::TYPE_BYTES) {
        // Bytes are media, or a serialised message with secrets of its own.
        std::string scratch;
        const auto size = reflection->GetStringReference(message, &field, &scratch).size();
        reflection->SetString(&message, &field, "<" + std::to_string(size) + " bytes>");
    } else if (isSecret(message, field)) {
        reflection->SetString(&message, &field, kMask);
    }
}

void redact(Message& message)
{
    const auto* reflection = message.GetReflection();
    // Unknown fields have no name to check against the lists, so they are dropped.
    reflection->MutableUnknownFields(&message)->Clear();

    std::vector<const FieldDescriptor*> fields;
    // Lists only the fields that are set. The vector is filled before the loop edits any value.
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            redactChildren(message, *field);
        else if (field->cpp_type() == FieldDescriptor::CPPTYPE_STRING && !field->is_repeated())
            redactString(message, *field);
    }
}

} // namespace

std::string redactedText(const Message& message)
{
    // `New()` creates the same concrete type, which the UserInfo cast during the walk relies on.
    const std::unique_ptr<Message> copy(message.New());
    copy->CopyFrom(message);
    redact(*copy);

    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    // Keeps UTF-8 text such as Chinese readable; by default it would be printed as octal escapes.
    printer.SetUseUtf8StringEscaping(true);
    std::string text;
    printer.PrintToString(*copy, &text);
    // Single-line mode leaves a space after the last field.
    if (text.ends_with(' '))
        text.pop_back();
    return text;
}

} // namespace proto

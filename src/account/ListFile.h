#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace google::protobuf {
class MessageLite;
}

/// An ordered list of protobuf messages of one type in one file (docs/user-data.md).
class ListFile {
public:
    /// `logTag` must outlive the object.
    ListFile(QString path, const char* logTag);

    const QString& path() const { return m_path; }

    /// Every record that can be read: damaged ones are skipped, and a cut file ends early.
    template <typename Message>
    std::vector<Message> load() const
    {
        std::vector<Message> messages;
        readRecords([&messages](std::size_t expected) { messages.reserve(expected); },
                    [&messages](QByteArrayView record) {
                        Message message;
                        const bool parsed =
                            message.ParseFromArray(record.data(), int(record.size()));
                        if (parsed)
                            messages.push_back(std::move(message));
                        return parsed;
                    });
        return messages;
    }

    /// Replaces the file, or leaves it as it was and answers false. An empty list is refused.
    template <typename Message>
    bool save(const std::vector<Message>& messages) const
    {
        std::vector<const google::protobuf::MessageLite*> records;
        for (const Message& message : messages)
            records.push_back(&message);
        return writeRecords(records);
    }

private:
    /// Told how many records the file can hold at most, before the first.
    using Reserver = std::function<void(std::size_t)>;
    using RecordParser = std::function<bool(QByteArrayView)>;

    void readRecords(const Reserver& reserve, const RecordParser& parse) const;
    void parseContent(QByteArrayView content, const Reserver& reserve,
                      const RecordParser& parse) const;
    bool writeRecords(const std::vector<const google::protobuf::MessageLite*>& messages) const;

    QString m_path;
    const char* m_logTag;
};

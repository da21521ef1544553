#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QLabel;
class QWidget;

namespace lumiaro {
class ChatInputWidget;
class ChatRoomViewModel;
}

namespace lumiaro::chatpage {

struct ChatPageGeometry;
class LayoutTrace;

/// The chat page's input and the AI tag under it: the input made for the room in text mode with
/// the page's placeholder, the tag that marks the replies as a machine's, and where both lie over
/// the page's other parts. The attach button is not offered yet and says so.
class InputSection : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kAiTagPicture = ":/Lumiaro/resources/ai_tag_icon.png";
    static constexpr const char* kPlaceholder = "分享你的趣事吧";

    /// Builds the input on `page` over `room`, which outlives the section, and hands it to `bind`
    /// before the tag is made.
    InputSection(QWidget* page, ChatRoomViewModel& room,
                 const std::function<void(ChatInputWidget*)>& bind);

    ChatInputWidget* input() const { return m_input; }
    QLabel* aiTag() const { return m_aiTag; }
    /// The input, then the tag.
    QList<QWidget*> widgets() const;

    /// Puts the input and the tag where `geometry` says, over the parts laid before them; the
    /// tag's picture is drawn at its size for the screen's pixels.
    void place(const ChatPageGeometry& geometry);
    /// Places both where the page's geometry puts them for the page's size and scale; `trace`
    /// writes where the input went.
    void placeOnPage(const LayoutTrace& trace);

private:
    QWidget* m_page;
    ChatInputWidget* m_input;
    QLabel* m_aiTag = nullptr;
};

}

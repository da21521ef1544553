#include "chat/mainpage/InputDraft.h"

#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputWidget.h"

#include <QPushButton>
#include <QTextEdit>

namespace lumiaro::chatpage {

InputDraft::InputDraft(ChatInputWidget* input)
    : m_input(input)
{
}

QString InputDraft::draftText() const
{
    return m_input ? m_input->inputText() : QString();
}

void InputDraft::clearDraft()
{
    if (!m_input || !m_input->frame())
        return;
    m_input->frame()->textEdit()->clear();
    m_input->frame()->textEdit()->setFocus();
    m_input->frame()->clearImage();
}

void InputDraft::clearText()
{
    if (!m_input || !m_input->frame())
        return;
    m_input->frame()->textEdit()->clear();
    m_input->frame()->textEdit()->setFocus();
}

void InputDraft::setSendEnabled(bool enabled)
{
    if (m_input && m_input->frame() && m_input->frame()->sendButton())
        m_input->frame()->sendButton()->setEnabled(enabled);
}

void InputDraft::showOffline(bool offline)
{
    if (m_input && m_input->frame() && m_input->frame()->sendButton())
        m_input->frame()->sendButton()->setToolTip(
            offline ? QString::fromUtf8(SendController::kOfflineNotice) : QString());
}

bool InputDraft::attachPicture(const QString& path)
{
    return m_input && m_input->frame() && m_input->frame()->setImage(path);
}

void InputDraft::detachPicture()
{
    if (m_input && m_input->frame())
        m_input->frame()->clearImage();
}

QString InputDraft::attachedPicture() const
{
    return m_input && m_input->frame() ? m_input->frame()->imagePath() : QString();
}

}

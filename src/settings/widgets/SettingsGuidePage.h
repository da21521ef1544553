#pragma once

#include <QWidget>

class QScrollArea;

namespace lumiaro {

class SettingsGuideContent;

/// A settings sub-page that scrolls one content vertically, scaled to the page's width.
class SettingsGuidePage : public QWidget {
    Q_OBJECT
public:
    /// Parentless: the settings dialog takes it when it is pushed. Owns `content`.
    explicit SettingsGuidePage(SettingsGuideContent* content);

    SettingsGuideContent* content() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Scales the content to the page and gives it its size.
    void fitContent();

    SettingsGuideContent* m_content;
    QScrollArea* m_scrollArea;
    double m_scale = 1.0;
};

}

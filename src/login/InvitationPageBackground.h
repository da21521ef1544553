#pragma once

#include <QWidget>

/// The invitation page's own drawing: the guide's card and the two dividers, in the
/// coordinates of a 1920-wide design scaled to the page.
class InvitationPageBackground : public QWidget {
    Q_OBJECT
public:
    explicit InvitationPageBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

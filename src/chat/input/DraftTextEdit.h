#pragma once

#include "ui/text/PlainTextInput.h"

namespace lumiaro::chatinput {

/// The draft's text box. Its visible area holds whole lines, so that a draft taller than the box
/// shows no line cut in half at the top when it scrolls to the caret; what is left over stays
/// empty below the last line. Scrolled to the caret at the bottom, the box would still show the
/// foot of the line above in its top margin: it scrolls on past that sliver.
class DraftTextEdit : public PlainTextInput {
    Q_OBJECT

public:
    explicit DraftTextEdit(QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitWholeLines();
    void dropSliverAtTop();
    double lineHeight() const;

    int m_spareBelow = 0;
};

/// The height that `available` pixels give to lines of `lineHeight` below a top margin of
/// `margin`: whole lines and the margin, never less than one line.
int wholeLinesHeight(int available, double lineHeight, double margin);

}

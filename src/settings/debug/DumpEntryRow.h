#pragma once

#include <QFont>
#include <QWidget>

namespace lumiaro {

/// One stored value of the configuration dump: the key on the left, the value on the right, both
/// shortened in the middle. A left click copies the row.
class DumpEntryRow : public QWidget {
    Q_OBJECT
public:
    DumpEntryRow(QString key, QString value, QString copyText, QWidget* parent = nullptr);

    void setFonts(const QFont& keyFont, const QFont& valueFont);
    QString copyText() const { return m_copyText; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_copyText;
    QString m_key;
    QString m_value;
    QFont m_keyFont;
    QFont m_valueFont;
};

}

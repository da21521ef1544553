#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace lumiaro {

/// The path of the settings tab's pages, "通用设置 > 编辑资料"; an earlier level is a link back.
class SettingsBreadcrumbBar : public QWidget {
    Q_OBJECT
public:
    explicit SettingsBreadcrumbBar(QWidget* parent = nullptr);

    /// Rebuilds the labels; lays them out at the stored scale when there are any.
    void setPath(const QStringList& titles);
    /// Lays the labels out at `scale` and answers the bar's new size.
    QSize relayout(double scale);
    QList<QLabel*> labels() const { return m_labels; }

signals:
    void levelClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildLabels();

    QStringList m_titles;
    QList<QLabel*> m_labels;
    QList<QWidget*> m_chevrons;
    double m_scale = 1.0;
};

}

#pragma once

#include "proto/e_common.pb.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QList>
#include <QMetaType>
#include <QStandardItemModel>
#include <QString>
#include <QStyledItemDelegate>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace lumiaro {

class GlassPanel;

/// One text model the server offers for a parameter.
struct ModelCandidate {
    int modelId = 0;
    QString modelName;
    bool isDefault = false;
};
using ModelCandidateList = QList<ModelCandidate>;

/// "参数设置": the account's preferences, one row each, with its editor always open: a text field,
/// or the server's candidate models as radio buttons, with a free model id in edit mode. Each
/// change goes out as a signal; the model rows hold the only state. Deletes itself when closed.
class ProfileSettingsDialog : public OverlayDialog {
    Q_OBJECT

public:
    using Preferences = nexo::qz::common::Preferences;

    enum Page { kLoadingPage = 0, kListPage = 1, kEmptyPage = 2, kFailurePage = 3 };
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole = Qt::UserRole + 2,
        SetTypeRole = Qt::UserRole + 3,
        CandidatesRole = Qt::UserRole + 4,
        FetchedValueRole = Qt::UserRole + 5,
    };
    static constexpr int kFreeEntryMode = 1;

    ProfileSettingsDialog(QWidget* parent, int mode);
    ~ProfileSettingsDialog() override;

    void showLoading();
    void setItems(const QList<Preferences>& items);
    void showEmpty();
    void showLoadFailed();
    void setBusy(bool busy);
    void showToast(const QString& text);
    void setRowValue(const QString& key, const QString& value);

    int mode() const { return m_mode; }
    int currentPage() const;
    QString lastToast() const { return m_lastToast; }
    QStandardItemModel* model() const { return m_model; }
    QListView* listView() const { return m_listView; }
    QWidget* panel() const;
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* retryButton() const { return m_retryButton; }
    /// The open editor of the row of `key`; null when there is none.
    QWidget* editorOf(const QString& key) const;

    class EditorDelegate;

signals:
    void saveClicked();
    void retryClicked();
    void lineEditChanged(QString key, QString value);
    void optionChanged(QString key, QString value);
    void customInputEmptyChanged(QString key, bool empty);
    void dialogClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class RowEditor;

    void buildPages();
    void closeFromUser();

    int m_mode;
    GlassPanel* m_panel = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_listView = nullptr;
    QStandardItemModel* m_model = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_retryButton = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QLabel* m_failureLabel = nullptr;
    QString m_lastToast;
};

/// Builds the row editors and keeps them in step with the model.
class ProfileSettingsDialog::EditorDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    EditorDelegate(ProfileSettingsDialog* dialog, bool allowCustom, QObject* parent);

    /// The open editor is all a row shows.
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    /// Escape in a row goes on to the dialog, which closes; the base would only revert the row.
    bool eventFilter(QObject* watched, QEvent* event) override;

    /// The height of a row: the key label and margins, and its value area.
    static int rowHeight(int setType, int candidates, bool allowCustom);

private:
    QWidget* createModelEditor(RowEditor* container, const QModelIndex& index) const;
    void createCustomOption(RowEditor* container, int row, const QModelIndex& index,
                            bool hasCandidates) const;
    void setModelEditorData(RowEditor* editor, const QModelIndex& index) const;
    void selectCustomOption(RowEditor* editor, const QString& key, const QString& value) const;
    static QString valueOrFallback(const QString& text, const QModelIndex& index);

    ProfileSettingsDialog* dialog;
    bool allowCustom;
};

}

Q_DECLARE_METATYPE(lumiaro::ModelCandidateList)

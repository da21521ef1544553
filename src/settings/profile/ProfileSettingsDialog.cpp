#include "settings/profile/ProfileSettingsDialog.h"

#include "core/log/Log.h"
#include "settings/profile/ProfileStyle.h"
#include "ui/glass/FrostedGlassAttacher.h"
#include "ui/glass/GlassPanel.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/ComposingKeyGuard.h"
#include "ui/toast/ToastWidget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace lumiaro {

namespace {

constexpr const char* kTag = "profile_settings";
constexpr int kToastMs = 3000;

/// Plain pixels of the dialog.
namespace geometry {
constexpr int kPanelWidth = 480;
constexpr int kPanelMinHeight = 320;
constexpr int kButtonHeight = 40;
constexpr int kButtonWidth = 120;
constexpr int kRowFixed = 42; // margins 8 + 8, the key label 20, spacing 6
constexpr int kValueHeight = 32;
constexpr int kRadioRow = 30;
constexpr int kRadioSpacing = 8;
constexpr int kCustomRow = 28;
}

/// Runs `body`, logging `failure` when it throws: no exception reaches the event loop.
void guarded(const char* failure, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception&) {
        writeLog(LogWarning, kTag, "%s", failure);
    }
}

QLabel* pageText(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(FontManager::font(FontManager::Regular, 14));
    label->setStyleSheet(ProfileStyle::pageText());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* centredPage(QList<QWidget*> children, int spacing = 0)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    for (QWidget* child : children) {
        layout->addWidget(child, 0, Qt::AlignHCenter);
        if (spacing && child != children.back())
            layout->addSpacing(spacing);
    }
    layout->addStretch();
    return page;
}

QRadioButton* makeRadio(const QString& text, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setFont(FontManager::font(FontManager::Regular, 14));
    radio->setCursor(Qt::PointingHandCursor);
    radio->setFixedHeight(22);
    radio->setStyleSheet(ProfileStyle::radio());
    return radio;
}

std::optional<int> parseId(const QString& text)
{
    bool ok = false;
    const int id = text.toInt(&ok, 10);
    return ok ? std::optional<int>(id) : std::nullopt;
}

}

/// The editor of one row as the delegate built it: the key over a text field for a plain
/// parameter, or over the candidate models' radio buttons (and the free entry, when allowed), or
/// over a line saying the candidates could not be had.
class ProfileSettingsDialog::RowEditor : public QWidget {
public:
    using QWidget::QWidget;

    /// The editor `widget` lies in, or null.
    static RowEditor* of(QWidget* widget)
    {
        for (; widget; widget = widget->parentWidget())
            if (auto* row = dynamic_cast<RowEditor*>(widget))
                return row;
        return nullptr;
    }

    /// The candidates' radio buttons in their order, then the free entry's.
    QList<QRadioButton*> allRadios() const
    {
        QList<QRadioButton*> all = radios;
        if (customRadio)
            all.append(customRadio);
        return all;
    }

    QLabel* key = nullptr;
    QLineEdit* valueEdit = nullptr;
    QLabel* fallback = nullptr;
    QWidget* radioBox = nullptr;
    QList<QRadioButton*> radios;
    QRadioButton* customRadio = nullptr;
    QLineEdit* customEdit = nullptr;
};

ProfileSettingsDialog::ProfileSettingsDialog(QWidget* parent, int mode)
    : OverlayDialog(parent)
    , m_mode(mode)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Escape reaches the dialog only while the keyboard is here.
    setFocusPolicy(Qt::StrongFocus);
    GlassPanel::Style style;
    style.cornerRadius = 16;
    style.fillColor = Palette::kSettingsProfileGlass;
    style.blurRadius = 10;
    style.borderWidth = 0;
    m_panel = new GlassPanel(this, style);
    m_panel->setObjectName(QStringLiteral("profileSettingsPanel"));
    m_panel->setFixedWidth(geometry::kPanelWidth);
    m_panel->setMinimumHeight(geometry::kPanelMinHeight);
    auto* shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(20);
    shadow->setColor(Palette::kDialogShadow);
    shadow->setOffset(0, 4);
    m_panel->setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(30, 24, 30, 24);
    layout->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("参数设置"), m_panel);
    title->setFont(FontManager::font(FontManager::Medium, 18));
    title->setStyleSheet(StyleSheet::label(Palette::kInk));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    m_stack = new QStackedWidget(m_panel);
    layout->addWidget(m_stack, 1);
    buildPages();

    const auto button = [this](const QString& text, const QString& look) {
        auto* b = new QPushButton(text, m_panel);
        b->setFont(FontManager::font(FontManager::Medium, 14));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(geometry::kButtonHeight);
        b->setStyleSheet(look);
        return b;
    };
    m_cancelButton =
        button(QStringLiteral("取消"), ProfileStyle::cancelButton(geometry::kButtonWidth));
    m_saveButton = button(QStringLiteral("保存"), ProfileStyle::saveButton(geometry::kButtonWidth));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);
    connect(m_saveButton, &QPushButton::clicked, this, &ProfileSettingsDialog::saveClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProfileSettingsDialog::closeFromUser);

    // Sized and centred once: longer lists scroll inside the panel.
    m_panel->adjustSize();
    centre(m_panel);
    FrostedGlassAttacher::attach(this, m_panel);
    showLoading();
}

ProfileSettingsDialog::~ProfileSettingsDialog() = default;

QWidget* ProfileSettingsDialog::panel() const
{
    return m_panel;
}

void ProfileSettingsDialog::buildPages()
{
    m_stack->addWidget(centredPage({pageText(QStringLiteral("加载中..."))}));

    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_model = new QStandardItemModel(this);
    m_listView = new QListView(list);
    m_listView->setModel(m_model);
    m_listView->setItemDelegate(new EditorDelegate(this, m_mode == kFreeEntryMode, m_listView));
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setSelectionMode(QAbstractItemView::NoSelection);
    m_listView->setFocusPolicy(Qt::NoFocus);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setStyleSheet(ProfileStyle::list());
    listLayout->addWidget(m_listView);
    m_stack->addWidget(list);

    m_emptyLabel = pageText(QStringLiteral("暂无可调参数"));
    m_stack->addWidget(centredPage({m_emptyLabel}));

    m_failureLabel = pageText(QStringLiteral("加载失败，请检查网络后重试"));
    m_retryButton = new QPushButton(QStringLiteral("重试"));
    m_retryButton->setFont(FontManager::font(FontManager::Medium, 14));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    m_retryButton->setFixedHeight(geometry::kButtonHeight);
    m_retryButton->setStyleSheet(ProfileStyle::retryButton());
    connect(m_retryButton, &QPushButton::clicked, this, &ProfileSettingsDialog::retryClicked);
    m_stack->addWidget(centredPage({m_failureLabel, m_retryButton}, 16));
}

int ProfileSettingsDialog::currentPage() const
{
    return m_stack->currentIndex();
}

void ProfileSettingsDialog::showLoading()
{
    m_stack->setCurrentIndex(kLoadingPage);
    m_cancelButton->setEnabled(true);
}

void ProfileSettingsDialog::setItems(const QList<Preferences>& items)
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_listView->closePersistentEditor(m_model->index(row, 0));
    m_model->clear();
    for (const Preferences& preference : items) {
        auto* item = new QStandardItem(QString::fromStdString(preference.value()));
        item->setData(QString::fromStdString(preference.key()), KeyRole);
        item->setData(QString::fromStdString(preference.name()), NameRole);
        item->setData(int(preference.set_type()), SetTypeRole);
        item->setData(QString::fromStdString(preference.value()), FetchedValueRole);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
        if (preference.set_type() == nexo::qz::common::PST_TEXT_MODEL) {
            ModelCandidateList candidates;
            if (preference.has_model_infos()) {
                for (const auto& info : preference.model_infos().infos())
                    candidates.append({info.model_id(), QString::fromStdString(info.model_name()),
                                       info.is_default()});
            }
            if (candidates.isEmpty())
                writeLog(LogWarning, kTag, "text model row has no candidates: key=%s",
                         preference.key().c_str());
            item->setData(QVariant::fromValue(candidates), CandidatesRole);
        }
        m_model->appendRow(item);
    }
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_listView->openPersistentEditor(m_model->index(row, 0));
    m_stack->setCurrentIndex(kListPage);
    m_cancelButton->setEnabled(true);
}

void ProfileSettingsDialog::showEmpty()
{
    m_stack->setCurrentIndex(kEmptyPage);
    m_cancelButton->setEnabled(true);
    m_retryButton->hide();
}

void ProfileSettingsDialog::showLoadFailed()
{
    m_stack->setCurrentIndex(kFailurePage);
    m_cancelButton->setEnabled(true);
    m_retryButton->show();
    m_retryButton->setEnabled(true);
}

void ProfileSettingsDialog::setBusy(bool busy)
{
    m_saveButton->setEnabled(!busy);
    m_cancelButton->setEnabled(!busy);
}

void ProfileSettingsDialog::showToast(const QString& text)
{
    guarded("showToast failed", [&] {
        m_lastToast = text;
        ToastWidget::show(this, text, kToastMs);
    });
}

void ProfileSettingsDialog::setRowValue(const QString& key, const QString& value)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row);
        if (item->data(KeyRole).toString() == key) {
            item->setData(value, Qt::EditRole);
            return;
        }
    }
}

QWidget* ProfileSettingsDialog::editorOf(const QString& key) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (index.data(KeyRole).toString() == key)
            return m_listView->indexWidget(index);
    }
    return nullptr;
}

void ProfileSettingsDialog::closeFromUser()
{
    emit dialogClosed();
    close();
}

bool ProfileSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        guarded("custom edit focus handler failed", [&] {
            auto* edit = qobject_cast<QLineEdit*>(watched);
            RowEditor* row = RowEditor::of(edit);
            if (!row || row->customEdit != edit)
                return;
            QRadioButton* radio = row->customRadio;
            if (radio && !radio->isChecked())
                radio->setChecked(true);
        });
    }
    return OverlayDialog::eventFilter(watched, event);
}

void ProfileSettingsDialog::mousePressEvent(QMouseEvent* event)
{
    if (!m_panel->geometry().contains(event->pos())) {
        closeFromUser();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ProfileSettingsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeFromUser();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}

void ProfileSettingsDialog::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // Whoever opened the dialog may still hand the keyboard back to its own field in the same
    // turn, as the chat input does after a typed command: take it back once that is done.
    QTimer::singleShot(0, this, [this] {
        QWidget* focused = QApplication::focusWidget();
        if (isVisible() && focused != this && !isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
    });
}

void ProfileSettingsDialog::closeEvent(QCloseEvent* event)
{
    emit dialogClosed();
    emit closed();
    QWidget::closeEvent(event);
}

ProfileSettingsDialog::EditorDelegate::EditorDelegate(ProfileSettingsDialog* dialog,
                                                      bool allowCustom, QObject* parent)
    : QStyledItemDelegate(parent)
    , dialog(dialog)
    , allowCustom(allowCustom)
{
}

int ProfileSettingsDialog::EditorDelegate::rowHeight(int setType, int candidates, bool custom)
{
    using namespace geometry;
    if (setType != nexo::qz::common::PST_TEXT_MODEL)
        return kRowFixed + kValueHeight;
    if (candidates == 0)
        return kRowFixed + (custom ? kCustomRow : kValueHeight);
    const int rows = (candidates + 1) / 2;
    int value = rows * kRadioRow - kRadioSpacing;
    if (custom)
        value += kRadioSpacing + kCustomRow;
    return kRowFixed + value;
}

QSize ProfileSettingsDialog::EditorDelegate::sizeHint(const QStyleOptionViewItem&,
                                                      const QModelIndex& index) const
{
    const int candidates = int(index.data(CandidatesRole).value<ModelCandidateList>().size());
    return {0, rowHeight(index.data(SetTypeRole).toInt(), candidates, allowCustom)};
}

void ProfileSettingsDialog::EditorDelegate::updateEditorGeometry(QWidget* editor,
                                                                 const QStyleOptionViewItem& option,
                                                                 const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool ProfileSettingsDialog::EditorDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return false;
    return QStyledItemDelegate::eventFilter(watched, event);
}

QWidget* ProfileSettingsDialog::EditorDelegate::createEditor(QWidget* parent,
                                                             const QStyleOptionViewItem&,
                                                             const QModelIndex& index) const
{
    auto* container = new RowEditor(parent);
    container->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    auto* key = new QLabel(container);
    key->setObjectName(QStringLiteral("profileItemKeyLabel"));
    key->setFont(FontManager::font(FontManager::Regular, 13));
    key->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
    key->setFixedHeight(20);
    key->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(key);
    container->key = key;
    if (index.data(SetTypeRole).toInt() == nexo::qz::common::PST_TEXT_MODEL) {
        layout->addWidget(createModelEditor(container, index));
        return container;
    }
    auto* edit = new QLineEdit(container);
    edit->setObjectName(QStringLiteral("profileItemValueEdit"));
    edit->setFont(FontManager::font(FontManager::Regular, 14));
    edit->setFixedHeight(geometry::kValueHeight);
    edit->setStyleSheet(ProfileStyle::valueEdit());
    ComposingKeyGuard::install(edit);
    const QString rowKey = index.data(KeyRole).toString();
    connect(edit, &QLineEdit::textEdited, dialog,
            [this, rowKey](const QString& text) { emit dialog->lineEditChanged(rowKey, text); });
    layout->addWidget(edit);
    container->valueEdit = edit;
    return container;
}

QWidget* ProfileSettingsDialog::EditorDelegate::createModelEditor(RowEditor* container,
                                                                  const QModelIndex& index) const
{
    const ModelCandidateList candidates = index.data(CandidatesRole).value<ModelCandidateList>();
    const QString current = index.data(Qt::EditRole).toString();
    const QString key = index.data(KeyRole).toString();
    if (candidates.isEmpty() && !allowCustom) {
        auto* fallback = new QLabel(QStringLiteral("候选加载失败"), container);
        fallback->setObjectName(QStringLiteral("profileItemValueFallback"));
        fallback->setFont(FontManager::font(FontManager::Regular, 14));
        fallback->setStyleSheet(ProfileStyle::pageText());
        fallback->setFixedHeight(geometry::kValueHeight);
        fallback->setToolTip(
            QStringLiteral("后台未下发可选模型，可改用 vyr://profile_edit 手输模型 ID"));
        container->fallback = fallback;
        return fallback;
    }
    auto* box = new QWidget(container);
    box->setObjectName(QStringLiteral("profileItemValueRadio"));
    box->setAttribute(Qt::WA_TranslucentBackground);
    container->radioBox = box;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    QList<QRadioButton*> radios;
    for (int i = 0; i < candidates.size(); ++i) {
        QRadioButton* radio = makeRadio(candidates[i].modelName, box);
        radio->setProperty("modelId", candidates[i].modelId);
        group->addButton(radio);
        grid->addWidget(radio, i / 2, i % 2, Qt::AlignLeft | Qt::AlignVCenter);
        radios.append(radio);
    }
    container->radios = radios;
    if (allowCustom)
        createCustomOption(container, int((candidates.size() + 1) / 2), index,
                           !candidates.isEmpty());
    QRadioButton* customRadio = container->customRadio;
    QLineEdit* customEdit = container->customEdit;
    if (customRadio)
        group->addButton(customRadio);

    const std::optional<int> currentId = parseId(current);
    QRadioButton* match = nullptr;
    QRadioButton* firstDefault = nullptr;
    for (QRadioButton* radio : radios) {
        if (currentId && radio->property("modelId").toInt() == *currentId && !match)
            match = radio;
        if (!firstDefault && candidates[radios.indexOf(radio)].isDefault)
            firstDefault = radio;
    }
    QRadioButton* initial = match;
    if (!initial && allowCustom && (!current.isEmpty() || candidates.isEmpty())) {
        if (!current.isEmpty())
            customEdit->setText(current);
        initial = customRadio;
    }
    if (!initial)
        initial = firstDefault ? firstDefault : (radios.isEmpty() ? nullptr : radios.first());
    if (initial)
        initial->setChecked(true);

    for (QRadioButton* radio : radios) {
        connect(radio, &QRadioButton::toggled, dialog, [this, key, radio](bool on) {
            if (!on)
                return;
            guarded("radio toggled handler failed", [&] {
                emit dialog->customInputEmptyChanged(key, false);
                emit dialog->optionChanged(key,
                                           QString::number(radio->property("modelId").toInt()));
            });
        });
    }
    if (customRadio) {
        const QPersistentModelIndex row(index);
        const auto reportCustom = [this, key, customEdit, row] {
            const QString text = customEdit->text().trimmed();
            emit dialog->customInputEmptyChanged(key, text.isEmpty());
            emit dialog->optionChanged(key, valueOrFallback(text, row));
        };
        connect(customRadio, &QRadioButton::toggled, dialog, [reportCustom](bool on) {
            if (on)
                guarded("custom radio handler failed", reportCustom);
        });
        connect(customEdit, &QLineEdit::textEdited, dialog, [customRadio, reportCustom] {
            guarded("custom edit handler failed", [&] {
                if (!customRadio->isChecked()) {
                    const QSignalBlocker quiet(customRadio);
                    customRadio->setChecked(true);
                }
                reportCustom();
            });
        });
    }
    return box;
}

void ProfileSettingsDialog::EditorDelegate::createCustomOption(RowEditor* container, int row,
                                                               const QModelIndex&,
                                                               bool hasCandidates) const
{
    QWidget* radioBox = container->radioBox;
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    QRadioButton* radio = makeRadio(QStringLiteral("自定义"), radioBox);
    radio->setObjectName(QStringLiteral("profileItemCustomRadio"));
    radio->setProperty("customOption", true);
    auto* edit = new QLineEdit(radioBox);
    edit->setObjectName(QStringLiteral("profileItemCustomEdit"));
    edit->setFont(FontManager::font(FontManager::Regular, 14));
    edit->setFixedSize(120, geometry::kCustomRow);
    edit->setStyleSheet(ProfileStyle::customModelEdit());
    edit->setPlaceholderText(hasCandidates ? QStringLiteral("输入模型 ID")
                                           : QStringLiteral("候选加载失败，请输入模型 ID"));
    edit->installEventFilter(dialog);
    ComposingKeyGuard::install(edit);
    line->addWidget(radio);
    line->addWidget(edit);
    line->addStretch();
    static_cast<QGridLayout*>(radioBox->layout())->addLayout(line, row, 0, 1, 2);
    container->customRadio = radio;
    container->customEdit = edit;
}

QString ProfileSettingsDialog::EditorDelegate::valueOrFallback(const QString& text,
                                                               const QModelIndex& index)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? index.data(FetchedValueRole).toString() : trimmed;
}

void ProfileSettingsDialog::EditorDelegate::setEditorData(QWidget* editor,
                                                          const QModelIndex& index) const
{
    auto* row = static_cast<RowEditor*>(editor);
    if (!index.isValid() || !index.model())
        return;
    if (QLabel* key = row->key) {
        const QString name = index.data(NameRole).toString();
        key->setText(name.isEmpty() ? index.data(KeyRole).toString() : name);
        key->setToolTip(QString());
    }
    if (row->radioBox) {
        setModelEditorData(row, index);
        return;
    }
    if (row->fallback)
        return;
    if (QLineEdit* edit = row->valueEdit; edit && !edit->hasFocus())
        edit->setText(index.data(Qt::EditRole).toString());
}

void ProfileSettingsDialog::EditorDelegate::setModelEditorData(RowEditor* editor,
                                                               const QModelIndex& index) const
{
    QLineEdit* customEdit = editor->customEdit;
    const QList<QRadioButton*> all = editor->allRadios();
    if ((customEdit && customEdit->hasFocus())
        || std::any_of(all.begin(), all.end(), [](QRadioButton* r) { return r->hasFocus(); }))
        return;
    const QString current = index.data(Qt::EditRole).toString();
    const std::optional<int> currentId = parseId(current);
    const ModelCandidateList candidates = index.data(CandidatesRole).value<ModelCandidateList>();
    const QList<QRadioButton*>& radios = editor->radios;
    QRadioButton* match = nullptr;
    QRadioButton* firstDefault = nullptr;
    for (int i = 0; i < radios.size(); ++i) {
        if (!match && currentId && radios[i]->property("modelId").toInt() == *currentId)
            match = radios[i];
        if (!firstDefault && i < candidates.size() && candidates[i].isDefault)
            firstDefault = radios[i];
    }
    const QString key = index.data(KeyRole).toString();
    if (allowCustom && !match && (!current.isEmpty() || candidates.isEmpty())) {
        selectCustomOption(editor, key, current);
        return;
    }
    QRadioButton* chosen = match              ? match
                           : firstDefault     ? firstDefault
                           : radios.isEmpty() ? nullptr
                                              : radios.first();
    if (chosen && !chosen->isChecked()) {
        const QSignalBlocker quiet(chosen);
        chosen->setChecked(true);
    }
}

void ProfileSettingsDialog::EditorDelegate::selectCustomOption(RowEditor* editor,
                                                               const QString& key,
                                                               const QString& value) const
{
    guarded("selectCustomOption failed", [&] {
        QRadioButton* radio = editor->customRadio;
        QLineEdit* edit = editor->customEdit;
        if (radio && !radio->isChecked()) {
            const QSignalBlocker quiet(radio);
            radio->setChecked(true);
        }
        if (edit && !value.isEmpty() && value != edit->text())
            edit->setText(value);
        const QString text = edit ? edit->text() : value;
        emit dialog->customInputEmptyChanged(key, text.trimmed().isEmpty());
    });
}

void ProfileSettingsDialog::EditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                         const QModelIndex& index) const
{
    auto* row = static_cast<RowEditor*>(editor);
    if (!index.isValid() || !model)
        return;
    if (row->radioBox) {
        QRadioButton* radio = row->customRadio;
        QLineEdit* edit = row->customEdit;
        if (radio && radio->isChecked() && edit) {
            model->setData(index, valueOrFallback(edit->text(), index), Qt::EditRole);
            return;
        }
        for (QRadioButton* candidate : row->radios) {
            if (candidate->isChecked()) {
                model->setData(index, QString::number(candidate->property("modelId").toInt()),
                               Qt::EditRole);
                return;
            }
        }
        return;
    }
    if (QLineEdit* edit = row->valueEdit)
        model->setData(index, edit->text(), Qt::EditRole);
}

}

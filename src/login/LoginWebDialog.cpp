#include "login/LoginWebDialog.h"

#include "login/LoginStyle.h"
#include "ui/style/FontManager.h"
#include "ui/web/WebView2Widget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kDesignWidth = 1920.0;
constexpr QSize kDesignSize{1300, 800};
constexpr int kLoadingTextPixels = 16;
constexpr char kLoadingText[] = "页面加载中...";

QPoint centreFor(const QWidget* anchor)
{
    if (anchor && anchor->isVisible())
        return anchor->frameGeometry().center();
    const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().center() : QPoint(-1, -1);
}

}

LoginWebDialog::LoginWebDialog(const QString& title, QWidget* anchor)
    : m_webView(nullptr)
    , m_loading(nullptr)
{
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    const double a = anchor ? anchor->width() / kDesignWidth : 1.0;
    setFixedSize(int(std::lround(kDesignSize.width() * a)),
                 int(std::lround(kDesignSize.height() * a)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    m_webView = new WebView2Widget(this);
    layout->addWidget(m_webView);

    // Over the web view, which has a window of its own: the label needs one too to lie above it.
    m_loading = new QLabel(QString::fromUtf8(kLoadingText), this);
    m_loading->setObjectName("webDialogLoading");
    m_loading->setAttribute(Qt::WA_NativeWindow);
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setAutoFillBackground(true);
    m_loading->setStyleSheet(LoginStyle::webLoading());
    m_loading->setFont(FontManager::font(FontManager::Regular, kLoadingTextPixels));
    m_loading->setGeometry(rect());
    m_loading->raise();
    connect(m_webView, &WebView2Widget::navigationCompleted, m_loading, &QWidget::hide);

    const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen || (anchor && anchor->isVisible())) {
        const QPoint centre = centreFor(anchor);
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

LoginWebDialog::~LoginWebDialog() = default;

bool LoginWebDialog::isLoading() const
{
    return !m_loading->isHidden();
}

void LoginWebDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_loading->setGeometry(rect());
}

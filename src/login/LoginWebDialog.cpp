#include "login/LoginWebDialog.h"

#include "ui/web/WebView2Widget.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kDesignWidth = 1920.0;
constexpr QSize kDesignSize{1300, 800};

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

    const QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen || (anchor && anchor->isVisible())) {
        const QPoint centre = centreFor(anchor);
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

LoginWebDialog::~LoginWebDialog() = default;

#pragma once

#include <QDialog>

class WebView2Widget;

/// A modal window with a web view, for the messengers' sign-in pages and the questionnaire. It
/// has no Qt parent: `anchor` only gives it its size and place.
class LoginWebDialog : public QDialog {
public:
    LoginWebDialog(const QString& title, QWidget* anchor);
    ~LoginWebDialog() override;

    WebView2Widget* webView() const { return m_webView; }

private:
    WebView2Widget* m_webView;
};

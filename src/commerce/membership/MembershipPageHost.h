#pragma once

#include <QString>

#include <functional>

class QWidget;

/// What the membership page needs of the program around it, which this library cannot name:
/// the host window's page stack, the link router, and the shop widgets of its title row. `app/`
/// fills it at start-up; a part left empty is simply not offered.
struct MembershipPageHost {
    enum class Chip { Energy, Coins };

    /// Shows the membership page in the host window: the one in its stack again, keeping the page
    /// on show to go back to, else a new page with `fromId`. Null when no host window can be made.
    std::function<QWidget*(int fromId)> showPage;
    /// Runs an in-program link through the router, or opens a web link in the browser.
    std::function<void(const QString& link)> openLink;
    /// A balance chip of the membership page, made with `popupHost` for its bubbles.
    std::function<QWidget*(Chip chip, QWidget* popupHost, QWidget* parent)> makeBalanceChip;
    /// The entry to the consumption records; it calls `clicked` when pressed.
    std::function<QWidget*(QWidget* parent, std::function<void()> clicked)> makeRecordsButton;
    /// Opens the records over `page`, or raises the ones already open there.
    std::function<void(QWidget* page)> openRecords;

    static void install(MembershipPageHost host);
    static const MembershipPageHost& current();
};

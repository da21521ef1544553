#pragma once

namespace lumiaro {

/// The actions of a chat message. The numbers are shared with the chat view model; 3 has no menu
/// row (the page answers it with a notice that it is not ready yet).
enum class MenuAction : int {
    Like = 1,
    Dislike = 2,
    Copy = 4,
    SaveAs = 5,
    Delete = 6,
};

} // namespace lumiaro

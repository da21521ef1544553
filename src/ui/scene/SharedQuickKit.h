#pragma once

class QuickKit;

/// The process's Qt Quick plug-in, loaded from the program's folder on the first call; null, and
/// logged once, when it cannot be loaded. GUI thread.
QuickKit* sharedQuickKit();

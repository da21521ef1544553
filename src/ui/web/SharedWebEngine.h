#pragma once

class WebEngine;

inline constexpr const char* kWebViewLogTag = "WebView2";

/// The process's engine, loaded from beside the program and started on first use. Null when the
/// plug-in does not load; the next call tries again. GUI thread only.
WebEngine* sharedWebEngine();

/// Starts the engine as soon as a window has painted, so that start-up does not wait for it.
void warmUpWebEngineAfterFirstPaint();

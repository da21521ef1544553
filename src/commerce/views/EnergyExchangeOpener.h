#pragma once

class CommerceService;
class EnergyExchangeDialog;
class QObject;

/// Raises the energy exchange dialog already shown under `parent`, or opens one over it. Anyone
/// may exchange: there is neither a purchases switch nor a check for minors. The dialog, or null
/// when `parent` is no widget. GUI thread.
/// The dialog exchanges through `service`, which outlives it.
EnergyExchangeDialog* showEnergyExchangeDialog(CommerceService& service, QObject* parent, int scene,
                                               int fromId);

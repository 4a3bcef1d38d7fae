#pragma once

namespace kestrival {

/// @brief Completes the states Qt Quick 6.4 reports to assistive technology: an item drawn
/// disabled reports disabled, and an item with an `accessibleExpanded` property reports
/// expandable, and expanded while the property is true. Install once, before views are made.
void installAccessibleStates();

} // namespace kestrival

#pragma once

namespace vesk {

// The columns both stores keep a pass's figures and a frame's five values in, in the order
// their statements read and write them.
inline constexpr char kPassColumns[] =
    "start_ms, start_fraction, end_ms, end_fraction, heard, missed, repeated, out_of_order, "
    "not_numbered, damaged, loss_tenths, bus_voltage_min, bus_voltage_max, bus_voltage_sum, "
    "solar_current_min, solar_current_max, solar_current_sum, battery_current_min, "
    "battery_current_max, battery_current_sum, load_current_min, load_current_max, "
    "load_current_sum, tx_temp_min, tx_temp_max, tx_temp_sum";

inline constexpr char kValueColumns[] =
    "bus_voltage, solar_current, battery_current, load_current, tx_temp";

}  // namespace vesk

#pragma once

#include <array>

// The scanner vibrato's line box and scanner wiring: sizes, tap tables and the component sets of the four capacitor eras.
// Read by ScannerVibrato and by anything that draws the scanner or the line box.
namespace qrv
{
constexpr int kLineNodes = 18;              // LC sections of the line box
constexpr int kLineTaps = kLineNodes + 1;   // tap 0 is the line's input node, tap k + 1 is node k
constexpr int kScannerPositions = 16;       // rotor positions per revolution
constexpr int kStatorPoles = 9;
constexpr int kVibratoModes = 6;            // V1, V2, V3, C1, C2, C3
constexpr int kCapacitorEras = 4;

// Scanner rotor revolutions per second at synchronous generator speed (6 5/6 Hz).
constexpr double kScannerTurnsPerSecond = 6.833333333333333;

// Stator pole -> line tap, one table per vibrato depth.
constexpr std::array<int, kStatorPoles> kTable2_V1C1 { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
constexpr std::array<int, kStatorPoles> kTable2_V2C2 { 0, 1, 2, 4, 6, 8, 10, 11, 12 };
constexpr std::array<int, kStatorPoles> kTable2_V3C3 { 0, 1, 3, 6, 9, 12, 15, 17, 18 };

// Scanner rotor position -> stator pole: the rotor sweeps up the stator and back once per revolution.
constexpr std::array<int, kScannerPositions> kStatorTapMap { 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1 };

// One era's components. Inductors are inductanceScale / 2 henry each.
struct LineBoxEra
{
    double chorusBaseOhms;
    bool inputCoupling;         // 10 nF in parallel with 3.9 kOhm between the source and the line
    double inductanceScale;
    double nodeFarads;          // nodes 0..16
    double endFarads;           // node 17
    double terminationOhms;     // node 17 to ground
    double leakageSiemens;      // capacitor leakage, added at every node
    double toleranceSpread;     // scales kNodeCapacitorDeviation
    double prewarpHz;           // frequency at which the discrete line matches the analogue one
    std::array<float, kVibratoModes> modeGains;
    std::array<float, 4> eqGains;
};

constexpr std::array<LineBoxEra, kCapacitorEras> kLineBoxEras { {
    // 0 "1955 Wax Box"
    { 14800.0, false, 1.09, 4.48e-9, 1.12e-9, 15000.0, 1.0 / 2.6e6, 0.02, 6650.0,
      { 1.25f, 1.17f, 1.10f, 1.01f, 1.05f, 1.10f }, { -0.10f, 0.26f, 0.58f, 1.22f } },
    // 1 "1958 Metal LC"
    { 12000.0, true, 1.0, 5.2e-9, 2.2e-9, 9000.0, 1.0 / 8.0e6, 0.012, 6150.0,
      { 1.64f, 1.56f, 1.48f, 1.05f, 1.09f, 1.14f }, { -0.06f, 0.18f, 0.34f, 0.65f } },
    // 2 "1965 Red Mylar"
    { 13500.0, false, 1.0, 4.0e-9, 1.0e-9, 15000.0, 0.0, 0.0, 7075.0,
      { 1.23f, 1.15f, 1.07f, 1.00f, 1.04f, 1.09f }, { -0.13f, 0.30f, 0.70f, 1.62f } },
    // 3 "Modern Poly Lab"
    { 13500.0, false, 1.0, 4.0e-9, 1.0e-9, 15000.0, 0.0, 0.0, 7075.0,
      { 1.22f, 1.14f, 1.07f, 1.00f, 1.04f, 1.09f }, { -0.12f, 0.32f, 0.75f, 1.78f } },
} };

// Fixed deviation of each node capacitor from nominal, in units of the era's tolerance spread.
constexpr std::array<double, kLineNodes> kNodeCapacitorDeviation {
    0.43496553411123023,
    0.7114733527908443, -0.8949893582285835, -0.1327919088525176, 0.9808498356203998,
    -0.5014051281791974, -0.6566517421960153, 0.9259824428086272, 0.05793081647839658,
    -0.963439299943326, 0.565008931477514, 0.5981163144805748, -0.9517384599623535,
    0.017257914496559664, 0.9405798525572332, -0.6254172207640916, -0.5361981277376352,
    0.9721117417027341
};

// Loads hung on the first nodes by the scanner's stator wiring; 0 = none. Node 17 carries the era's termination instead.
constexpr std::array<double, kLineNodes> kNodeLoadOhms { 206.0e3, 189.0e3, 213.0e3, 198.0e3, 0.0, 192.0e3 };

constexpr double kInputShuntOhms = 95000.0;
constexpr double kCouplingFarads = 10.0e-9;
constexpr double kCouplingOhms = 3900.0;
} // namespace qrv

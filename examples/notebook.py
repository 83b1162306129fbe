"""ferund from Python, as in a notebook: load the data files once, scan two
reactions over angles, look at the table in pandas, plot the triton's
energy against the angle, read a measured triton energy as a level of the
residual, and describe a target in the beam. Run it in the example
directory (or a copy of it); the plot goes to t_lab.png there.

Energies are in MeV, angles in degrees (laboratory), thicknesses in ug/cm2.
"""
import os

import matplotlib.pyplot as plt  # the backend is MPLBACKEND's (Agg for a run without a display)
import numpy as np

import ferund

# The mass table and the level file, read and checked once for every call.
data = ferund.Data("wallet.dat", "level_energy.dat")

# 35 MeV protons on 28Si: tritons and deuterons from 5 to 60 degrees.
angles = list(range(5, 61, 5))
sticks = ferund.table(["28Si(p,t)", "28Si(p,d)"], 35, angles, data=data).to_pandas()
print(len(sticks), "sticks")

ground = sticks[(sticks.reaction == "28Si(p,t)") & (sticks.residual_Ex_MeV == 0)]
print(ground[["angle_deg", "T_lab_MeV", "brho_Tm"]].head(3).to_string(index=False))

# The same energies from the reaction itself, which broadcasts like a numpy
# ufunc: here every degree from 0 to 60 against the four lowest levels.
si28pt = data.reaction("28Si(p,t)")
print("t_lab gives the table's numbers:", bool(np.array_equal(si28pt.t_lab(35, ground.angle_deg), ground.T_lab_MeV)))
fine = np.arange(0.0, 60.5, 1.0)
levels = si28pt.residual_levels[:4]
curves = si28pt.t_lab(35, fine[:, None], residual_ex=levels[None, :])  # shape (61, 4), MeV

tritons = sticks[sticks.reaction == "28Si(p,t)"]
for i, level in enumerate(levels):
    line, = plt.plot(fine, curves[:, i], label=f"26Si {level:.3f} MeV")
    at = tritons[tritons.residual_Ex_MeV == level]
    plt.plot(at.angle_deg, at.T_lab_MeV, "o", color=line.get_color())
plt.xlabel("Laboratory angle (deg)")
plt.ylabel("Triton kinetic energy (MeV)")
plt.title("28Si(p,t)26Si at 35 MeV")
plt.legend()
plt.savefig("t_lab.png")

# Which level of 26Si is a triton of 11.10 MeV at 15 degrees?
found = ferund.identify(11.10, "28Si(p,t)", 35, 15, data=data).row(0)
print(f"{found['residual']}: Ex {found['Ex_MeV']:.4f} MeV, nearest level {found['nearest_level_MeV']:.4f} MeV "
      f"({found['difference_keV']:+.1f} keV)")

# A target: 100 ug/cm2 of silicon, the reaction in its middle, on a 20 ug/cm2
# carbon backing, with the stopping tables of its two materials.
target = ferund.Target([ferund.Layer("Si", 100, reaction=True), ferund.Layer("C", 20)],
                       stopping={"Si": ["ISSSort_4He_Si.txt", "e796_3H_silicon_comma.txt"],
                                 "C": ["ISSSort_4He_C.txt", "ISSSort_2H_C.txt"]})
print("target:", target.text())

# The tables are SRIM's, from the shared data (stopping/srim/); the example
# directory does not hold them. Copied beside the data files, they take
# 20 MeV deuterons through the target and the alphas of 28Si(d,a) out of it.
if all(os.path.exists(path) for paths in target.stopping.values() for path in paths):
    alphas = ferund.table("28Si(d,a)", 20, 15, data=data, target=target).to_pandas()
    print(alphas[["residual_Ex_MeV", "T_lab_MeV", "T_out_MeV", "loss_keV"]].head(2).to_string(index=False))

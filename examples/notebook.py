"""ferund from Python, as in a notebook: load the data files once, scan
two reactions over angles, look at the table in pandas, and plot the
triton's energy against the angle. Run it in the example directory."""
import ferund
import matplotlib.pyplot as plt
import pandas as pd

masses = ferund.Masses("wallet.dat")
levels = ferund.Levels("level_energy.dat")

rows = ferund.sticks(["28Si(p,t)", "28Si(p,d)"], 35, list(range(5, 61, 5)), wallet=masses, levels=levels)
table = pd.DataFrame(rows)
print(len(table), "sticks")

ground = table[(table.reaction == "28Si(p,t)") & (table.residual_Ex_MeV == 0)]
print(ground[["angle_deg", "T_lab_MeV", "brho_Tm"]].head(3).to_string(index=False))

# Which level of 26Si is a triton of 11.10 MeV at 15 degrees?
best = ferund.identify([11.10], "28Si(p,t)", 35, 15, wallet=masses, levels=levels)[0]
print(f"{best['residual']}: Ex {best['Ex_MeV']:.4f} MeV, nearest level {best['nearest_level_MeV']:.4f} MeV")

for level, curve in table[table.reaction == "28Si(p,t)"].groupby("residual_Ex_MeV"):
    if level < 4:
        plt.plot(curve.angle_deg, curve.T_lab_MeV, label=f"{level:.2f} MeV")
plt.xlabel("Laboratory angle (deg)")
plt.ylabel("Triton kinetic energy (MeV)")
plt.legend()
plt.savefig("t_lab.png")

<?xml version="1.0" encoding="UTF-8"?>

<pluginstate>
  <version file="1" date="2026-01-01-00-00"/>
  <PLUGIN name="N" format="MPC" category="" manufacturer="Orvelin" version="" file="orvelin.fuzz" uid="0" isInstrument="0" fileTime="0" infoUpdateTime="0" numInputs="2" numOutputs="2" isShell="0" uniqueId="0"/>
  <preset>P</preset>
  <state>26.OIkULYULJ.CHy3RMJLCHv3xM0nPMf.iKzn.</state>
</pluginstate>

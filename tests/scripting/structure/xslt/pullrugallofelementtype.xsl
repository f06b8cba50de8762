<?xml version="1.0" encoding="UTF-8"?>
<!-- Every definition is unwrapped: its text stands in its sense where the definition was. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="identity.xsl"/>
  <xsl:template match="Definition"><xsl:apply-templates select="node()"/></xsl:template>
</xsl:stylesheet>

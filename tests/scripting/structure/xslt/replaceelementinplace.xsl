<?xml version="1.0" encoding="UTF-8"?>
<!-- Every translation equivalent becomes a gloss in its place, with its text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="identity.xsl"/>
  <xsl:template match="TE"><Gloss><xsl:apply-templates select="@*|node()"/></Gloss></xsl:template>
</xsl:stylesheet>

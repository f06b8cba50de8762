<?xml version="1.0" encoding="UTF-8"?>
<!-- The examples of every sense move up, right after their sense, in their order. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="identity.xsl"/>
  <xsl:template match="Sense">
    <xsl:copy><xsl:apply-templates select="@*|node()[not(self::Example)]"/></xsl:copy>
    <xsl:apply-templates select="Example"/>
  </xsl:template>
</xsl:stylesheet>

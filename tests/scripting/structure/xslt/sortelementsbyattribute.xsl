<?xml version="1.0" encoding="UTF-8"?>
<!-- The examples of every sense are sorted by their source (none first, equal ones in their order),
     in the places the examples held. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="identity.xsl"/>
  <xsl:template match="Sense/Example">
    <xsl:variable name="i" select="count(preceding-sibling::Example) + 1"/>
    <xsl:for-each select="../Example">
      <xsl:sort select="string(@Source)"/>
      <xsl:if test="position() = $i"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:if>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>

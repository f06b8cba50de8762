<?xml version="1.0" encoding="UTF-8"?>
<!-- The translation equivalents and examples of every sense share one block, where the first of
     them was, in their order; the sense's other children keep their places. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="identity.xsl"/>
  <xsl:template match="Sense/TE|Sense/Example">
    <xsl:if test="not(preceding-sibling::TE or preceding-sibling::Example)">
      <Block><xsl:for-each select="../TE|../Example"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:for-each></Block>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
